// The core's edge-detection summaries carry counts inside the sentence, so they are rebuilt from
// their pieces for the catalogue; any other message is looked up whole.
import { deferred, type DeferredMessage } from "../i18n/messages";

const candidatePattern = /^Candidate points found: (\d+)\.$/;
const pairPattern =
  /^(Not enough points on one edge\.|Pair found\.|Only one edge found\.) (Left|Top): (\d+) pts \| (Right|Bottom): (\d+) pts\.(?: Confirm (left|right|top|bottom) edge\.)?$/;

export function translateAutoMeasurementMessage(message: string): DeferredMessage {
  const candidates = candidatePattern.exec(message);
  if (candidates) return deferred("Candidate points found: {count}.", { count: Number(candidates[1]) });
  const pair = pairPattern.exec(message);
  if (pair) {
    const [, summary, firstLabel, firstCount, secondLabel, secondCount, weakLabel] = pair;
    const values = {
      summary: deferred(summary, {}),
      firstLabel: deferred(firstLabel, {}),
      firstCount: Number(firstCount),
      secondLabel: deferred(secondLabel, {}),
      secondCount: Number(secondCount),
    };
    return weakLabel
      ? deferred("{summary} {firstLabel}: {firstCount} pts | {secondLabel}: {secondCount} pts. Confirm {weakLabel} edge.", {
          ...values,
          weakLabel: deferred(weakLabel, {}),
        })
      : deferred("{summary} {firstLabel}: {firstCount} pts | {secondLabel}: {secondCount} pts.", values);
  }
  return message;
}
