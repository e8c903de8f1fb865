// Restoring manual measurements: a loaded project's or recipe's definitions are evaluated again
// on one evidence frame, at once or, without a frame on screen, on the first painted frame.
import type { ManualMeasurementResult } from "../gateway/records";
import { commandErrorCode } from "../i18n/commandErrors";
import { deferred } from "../i18n/messages";
import { restorationFailureText } from "./manualRules";
import type { ManualContext } from "./manualContext";
import type { RestoreRequest } from "./measurementActions";

export async function restoreManualMeasurements(ctx: ManualContext, r: RestoreRequest): Promise<boolean> {
  if (!r.isWanted()) return false;
  if (r.definitions.length === 0) {
    ctx.dispatch({ type: "definitionsRestored", definitions: [], results: [], failures: {} });
    ctx.counters.pendingRestore = null;
    ctx.counters.frozenEvidenceId = null;
    return true;
  }
  const evidence = r.displayedFrameOnly ? ctx.counters.latestEvidenceId : ctx.pickEvidence();
  if (!evidence) {
    if (!r.isWanted()) return false;
    ctx.dispatch({ type: "definitionsRestored", definitions: r.definitions, results: [], failures: {} });
    ctx.counters.frozenEvidenceId = null;
    ctx.counters.pendingRestore = {
      configurationEpoch: r.configurationEpoch,
      definitions: r.definitions,
      calibration: r.calibration,
      frameSize: r.frameSize,
    };
    ctx.say("Definitions loaded. Wait for a live preview frame before evaluating them.");
    return true;
  }
  const generation = ctx.counters.frameGeneration;
  const results: ManualMeasurementResult[] = [];
  const failures: Record<string, string> = {};
  for (const definition of r.definitions) {
    try {
      results.push(
        await ctx.port.gateway.evaluateManualMeasurement({
          evidenceId: evidence,
          definition,
          calibration: r.calibration,
          frameSize: r.frameSize,
        }),
      );
    } catch (error) {
      failures[definition.id] = restorationFailureText(commandErrorCode(error));
    }
    if (!r.isWanted() || !ctx.evidenceValid(evidence, generation)) return false;
  }
  ctx.dispatch({ type: "definitionsRestored", definitions: r.definitions, results, failures });
  ctx.counters.pendingRestore = null;
  const skipped = Object.keys(failures).length;
  if (skipped > 0) {
    ctx.counters.frozenEvidenceId = results.length > 0 ? evidence : null;
    ctx.say(
      deferred("Measurements restored: {restored}; could not evaluate: {skipped}. Review each affected item below.", {
        restored: results.length,
        skipped,
      }),
    );
  } else {
    ctx.counters.frozenEvidenceId = evidence;
    ctx.say(deferred("Measurements restored: {count}.", { count: results.length }));
  }
  return true;
}

// A pending restore meets its first painted frame; only the newest such restore ends ctx.busy.
export async function restorePendingOnFrame(ctx: ManualContext) {
  const pending = ctx.counters.pendingRestore;
  if (!pending) return;
  ctx.counters.pendingRestore = null;
  if (pending.configurationEpoch !== ctx.counters.configurationEpoch) return;
  ctx.counters.restoreNumber += 1;
  const number = ctx.counters.restoreNumber;
  ctx.setBusy(true);
  try {
    await restoreManualMeasurements(ctx, {
      ...pending,
      isWanted: () => ctx.counters.configurationEpoch === pending.configurationEpoch,
      displayedFrameOnly: true,
    });
  } finally {
    if (ctx.counters.restoreNumber === number) ctx.setBusy(false);
  }
}
