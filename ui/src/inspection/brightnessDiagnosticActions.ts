// The standalone brightness diagnostic of the selected ROI, apart from the reference inspection.
import { fixed } from "../i18n/format";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred } from "../i18n/messages";
import { currentFrameReady } from "../kit/counters";
import { noteWorkspace } from "../kit/shellPort";
import { runBusy, selectedRoi, type InspectionContext } from "./inspectionContext";

export async function runBrightnessDiagnostic(ctx: InspectionContext) {
  const { port, dispatch } = ctx;
  if (!currentFrameReady(port.counters)) {
    port.setSnapshotMessage("Wait for the resumed live frame before running a brightness diagnostic.");
    return;
  }
  const roi = selectedRoi(ctx);
  if (!roi) {
    port.setSnapshotMessage("Select an ROI before running a brightness diagnostic.");
    return;
  }
  const stillCurrent = noteWorkspace(port);
  await runBusy(ctx, async () => {
    port.setSnapshotMessage("Running the standalone brightness diagnostic…");
    try {
      const evaluation = await port.gateway.evaluateRoi(roi.rect, ctx.state().brightnessRule);
      if (!stillCurrent()) return;
      dispatch({ type: "roiEvaluated", evaluation });
      port.setSnapshotMessage(
        deferred("Brightness diagnostic {status} · {percent}% outside the configured range.", {
          status: deferred(evaluation.status.toUpperCase(), {}),
          percent: fixed(evaluation.differencePercent, 2),
        }),
      );
    } catch (error) {
      if (!stillCurrent()) return;
      dispatch({ type: "roiEvaluated", evaluation: null });
      const text = mapCommandError(error);
      port.setGlobalError(text);
      port.setSnapshotMessage(text);
    }
  });
}
