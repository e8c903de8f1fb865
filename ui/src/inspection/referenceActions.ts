// Capturing the reference and inspecting the current frame against it. A capture whose setup
// changed while it was on its way says so, because the operator is waiting for it; a late
// inspection answer is dropped silently.
import { mapCommandError } from "../i18n/commandErrors";
import { deferred } from "../i18n/messages";
import { currentFrameReady } from "../kit/counters";
import { noteWorkspace } from "../kit/shellPort";
import { runBusy, type InspectionContext } from "./inspectionContext";
import { settleFocus } from "../gateway/focusReturn";

export async function captureReference(ctx: InspectionContext) {
  const { port, dispatch } = ctx;
  const frame = port.facts();
  if (!frame.frameSize || !currentFrameReady(port.counters)) {
    port.setGlobalError("Wait for the resumed live frame before capturing a reference.");
    return;
  }
  if (ctx.state().rois.length === 0) {
    port.setGlobalError("Draw at least one inspection ROI before capturing a reference.");
    return;
  }
  const stillCurrent = noteWorkspace(port);
  await runBusy(ctx, async () => {
    port.setSnapshotMessage("Capturing reference frame and metadata…");
    const size = frame.frameSize as { width: number; height: number };
    try {
      const reference = await port.gateway.captureReference({
        cameraName: frame.activeCameraName ?? (frame.synthetic ? "Synthetic camera" : ""),
        requestedResolution: `${size.width} x ${size.height}`,
        rois: ctx.state().rois,
      });
      if (!stillCurrent()) {
        port.setSnapshotMessage("Reference capture finished for an older configuration and was discarded. Capture again.");
        return;
      }
      dispatch({ type: "referenceCaptured", reference });
      port.setSnapshotMessage(
        deferred("Reference captured · {id} · {width} × {height}", {
          id: reference.id,
          width: reference.frameSize.width,
          height: reference.frameSize.height,
        }),
      );
    } catch (error) {
      if (!stillCurrent()) return;
      const text = mapCommandError(error);
      port.setGlobalError(text);
      port.setSnapshotMessage(text);
    }
  });
}

// Clear disables itself: the section's first control takes the focus.
export function clearReference(ctx: InspectionContext) {
  settleFocus();
  ctx.dispatch({ type: "referenceCleared" });
  ctx.port.setSnapshotMessage("Reference cleared from the workspace.");
}

export async function runInspection(ctx: InspectionContext) {
  const { port, dispatch } = ctx;
  const s = ctx.state();
  if (!currentFrameReady(port.counters)) {
    port.setSnapshotMessage("Wait for the resumed live frame before running Inspection.");
    return;
  }
  if (!s.reference) {
    port.setSnapshotMessage("Capture a Reference before running the primary Inspection workflow.");
    return;
  }
  const stillCurrent = noteWorkspace(port);
  await runBusy(ctx, async () => {
    try {
      const result = await port.gateway.inspectReference({
        reference: s.reference as NonNullable<typeof s.reference>,
        rois: s.rois,
        comparison: s.comparison,
        alignment: s.alignment,
      });
      if (stillCurrent()) dispatch({ type: "inspected", result });
    } catch (error) {
      if (!stillCurrent()) return;
      dispatch({ type: "inspectionFailed" });
      port.setGlobalError(mapCommandError(error));
    }
  });
}
