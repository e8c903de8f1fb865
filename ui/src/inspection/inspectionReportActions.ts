// The inspection report: writing it for the current result and opening the folder it went to.
import { mapCommandError } from "../i18n/commandErrors";
import { deferred } from "../i18n/messages";
import { exportProjectName, noteEpoch } from "../kit/shellPort";
import { runBusy, type InspectionContext } from "./inspectionContext";

export async function exportInspectionReport(ctx: InspectionContext) {
  const { port, dispatch } = ctx;
  const s = ctx.state();
  if (!s.reference || !s.result) {
    port.setSnapshotMessage("Run a reference inspection before exporting.");
    return;
  }
  const stillCurrent = noteEpoch(port);
  await runBusy(ctx, async () => {
    port.setSnapshotMessage("Writing inspection evidence, JSON, CSV, and PDF…");
    try {
      const receipt = await port.gateway.exportInspectionReport({
        projectName: exportProjectName(port.reportNames()),
        frameSource: port.facts().frameSourceName,
        reference: s.reference as NonNullable<typeof s.reference>,
        result: s.result as NonNullable<typeof s.result>,
        includePdf: true,
        includeCsv: true,
        includeAnnotatedImage: true,
      });
      if (!stillCurrent()) return;
      dispatch({ type: "reportSaved", receipt });
      port.setSnapshotMessage(deferred("Inspection report saved · {path}", { path: receipt.outputFolder }));
    } catch (error) {
      if (!stillCurrent()) return;
      const text = mapCommandError(error);
      port.setGlobalError(text);
      port.setSnapshotMessage(text);
    }
  });
}

export async function openInspectionOutput(ctx: InspectionContext) {
  const receipt = ctx.state().receipt;
  if (!receipt) return;
  try {
    await ctx.port.gateway.openReportOutput("inspection", receipt.reportId);
  } catch (error) {
    ctx.port.setGlobalError(mapCommandError(error));
  }
}
