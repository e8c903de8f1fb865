// The measurement list and its report: remove one, clear all, export the report and open its folder.
// Clear all disables itself and Remove leaves with its row: the focus goes to the next row's
// Remove, else to the panel's first control.
import { settleFocus } from "../gateway/focusReturn";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred } from "../i18n/messages";
import { exportProjectName, noteEpoch, whileBusy } from "../kit/shellPort";
import type { ManualContext } from "./manualContext";

export function clearMeasurements(ctx: ManualContext) {
  settleFocus();
  ctx.counters.configurationEpoch += 1;
  ctx.counters.pendingRestore = null;
  ctx.counters.frozenEvidenceId = null;
  ctx.dispatch({ type: "measurementsCleared" });
  ctx.say("All manual measurements cleared.");
}

export function removeMeasurement(ctx: ManualContext, id: string) {
  settleFocus();
  ctx.counters.configurationEpoch += 1;
  ctx.counters.pendingRestore = null;
  ctx.dispatch({ type: "measurementRemoved", id });
  if (ctx.state().definitions.length === 0) ctx.counters.frozenEvidenceId = null;
  ctx.say("Measurement removed.");
}

export async function exportMeasurementReport(ctx: ManualContext) {
  const frameSize = ctx.port.facts().frameSize;
  const s = ctx.state();
  if (!frameSize || s.results.length === 0) {
    ctx.say("Add at least one completed measurement before exporting.");
    return;
  }
  const stillCurrent = noteEpoch(ctx.port);
  await whileBusy(ctx.setBusy, ctx.port, async () => {
    ctx.say("Writing measurement evidence, JSON, CSV, and PDF…");
    try {
      const receipt = await ctx.port.gateway.exportManualMeasurementReport({
        projectName: exportProjectName(ctx.port.reportNames()),
        frameSource: ctx.port.facts().frameSourceName,
        frameSize,
        calibration: s.calibration,
        results: s.results,
        includePdf: true,
        includeCsv: true,
        includeAnnotatedImage: true,
      });
      if (!stillCurrent()) return;
      ctx.dispatch({ type: "reportSaved", receipt });
      ctx.say(deferred("Measurement report saved · {path}", { path: receipt.outputFolder }));
    } catch (error) {
      if (stillCurrent()) ctx.fail(error);
    }
  });
}

export async function openMeasurementOutput(ctx: ManualContext) {
  const receipt = ctx.state().receipt;
  if (!receipt) return;
  try {
    await ctx.port.gateway.openReportOutput("measurement", receipt.reportId);
  } catch (error) {
    ctx.port.setGlobalError(mapCommandError(error));
  }
}
