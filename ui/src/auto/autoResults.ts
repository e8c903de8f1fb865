// Results of the automatic tools: merging a run of one tool into the shown result, recounting by
// status, and the range text of a repeatability summary.
import type { AutoMeasurementBatchResult, AutoMeasurementRepeatabilitySummary, AutoMeasurementToolResult, Size } from "../gateway/records";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { fixed } from "../i18n/format";

const measuredStatuses: ReadonlySet<string> = new Set(["measured", "ok", "ng"]);

export function countResults(
  run: { runId: string; createdAtMs: number; frameSize: Size },
  results: AutoMeasurementToolResult[],
): AutoMeasurementBatchResult {
  const count = (test: (status: string) => boolean) => results.filter((r) => test(r.status)).length;
  return {
    runId: run.runId,
    createdAtMs: run.createdAtMs,
    frameSize: run.frameSize,
    toolCount: results.length,
    measuredCount: count((s) => measuredStatuses.has(s)),
    okCount: count((s) => s === "ok"),
    ngCount: count((s) => s === "ng"),
    warningCount: count((s) => s === "warning"),
    errorCount: count((s) => s === "error" || s === "not-supported"),
    results,
  };
}

// A tool already shown keeps its place; a new one goes last. The run's identity is the answer's.
export function mergeAutoMeasurementResults(
  current: AutoMeasurementBatchResult | null,
  answer: { runId: string; createdAtMs: number; frameSize: Size; results: readonly AutoMeasurementToolResult[] },
): AutoMeasurementBatchResult {
  const merged = [...(current?.results ?? [])];
  for (const result of answer.results) {
    const at = merged.findIndex((r) => r.toolId === result.toolId);
    if (at >= 0) merged[at] = result;
    else merged.push(result);
  }
  return countResults(answer, merged);
}

export function repeatabilityRangeText(s: AutoMeasurementRepeatabilitySummary): DeferredMessage {
  if (s.toolType === "rectangle-width-height" && s.widthRange !== null && s.heightRange !== null) {
    return deferred("width range {width} {unit} · height range {height} {unit}", {
      width: fixed(s.widthRange, 3),
      height: fixed(s.heightRange, 3),
      unit: s.unit,
    });
  }
  if (s.range === null) return "range unavailable";
  return deferred("range {range} {unit} · σ {stdDev} {unit}", { range: fixed(s.range, 3), stdDev: fixed(s.stdDev ?? 0, 3), unit: s.unit });
}
