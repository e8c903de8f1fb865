// Drawing, typing, selecting, moving and removing the inspection ROIs. Delete selected, on the last
// ROI, and Clear all disable themselves: the section's first control takes the focus.
import { settleFocus } from "../gateway/focusReturn";
import type { Roi } from "../gateway/records";
import { changeRois, type InspectionContext } from "./inspectionContext";
import { defaultRoiForFrame } from "./roiRules";

export function createRoiFromStage(ctx: InspectionContext, rect: Roi) {
  changeRois(ctx, { type: "roiCreated", rect });
  ctx.port.setSnapshotMessage("ROI ready. Capture a Reference before running Inspection.");
}

export function createRoiFromCoordinates(ctx: InspectionContext, rect: Roi) {
  changeRois(ctx, { type: "roiCreated", rect });
}

export function beginRoiAddMode(ctx: InspectionContext) {
  ctx.dispatch({ type: "addModeStarted" });
  ctx.port.setSnapshotMessage("Draw on the preview to add a new inspection ROI.");
}

export function selectRoi(ctx: InspectionContext, roiId: string) {
  ctx.dispatch({ type: "roiSelected", roiId });
}

export function moveSelectedRoi(ctx: InspectionContext, rect: Roi) {
  if (ctx.state().selectedRoiId === null) return;
  changeRois(ctx, { type: "selectedRoiMoved", rect });
}

export function resetSelectedRoi(ctx: InspectionContext) {
  const frame = ctx.port.facts();
  if (ctx.state().selectedRoiId === null || !frame.frameSize) return;
  changeRois(ctx, { type: "selectedRoiMoved", rect: defaultRoiForFrame(frame.frameSize, frame.synthetic) });
}

export function deleteSelectedRoi(ctx: InspectionContext) {
  if (ctx.state().selectedRoiId === null) return;
  settleFocus();
  changeRois(ctx, { type: "selectedRoiDeleted" });
}

export function clearAllRois(ctx: InspectionContext) {
  if (ctx.state().rois.length === 0) return;
  settleFocus();
  changeRois(ctx, { type: "allRoisCleared" });
}
