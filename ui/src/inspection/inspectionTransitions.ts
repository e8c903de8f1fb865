// The transitions the shell calls when something outside the tab changes what it shows.
import type { InspectionContext } from "./inspectionContext";
import type { InspectionState } from "./inspectionState";

export function setInspectionBusy(ctx: InspectionContext, busy: boolean) {
  ctx.dispatch({ type: "busyChanged", busy });
}

export function leaveInspectTab(ctx: InspectionContext) {
  ctx.dispatch({ type: "addModeEnded" });
}

export function cancelRoiAddMode(ctx: InspectionContext): boolean {
  if (!ctx.state().addingRoi) return false;
  ctx.dispatch({ type: "addModeEnded" });
  ctx.port.setSnapshotMessage("Inspection ROI add mode cancelled.");
  return true;
}

export function inspectionSourceChanged(ctx: InspectionContext, rois: InspectionState["rois"], clearReference: boolean) {
  ctx.dispatch({ type: "sourceChanged", rois, clearReference });
}

export function inspectionControlChanged(ctx: InspectionContext) {
  ctx.dispatch({ type: "controlChanged" });
}
