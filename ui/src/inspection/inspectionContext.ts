// What the inspect tab's actions share: the port, the store, and the ROI-changed rule.
import { whileBusy, type ShellPort } from "../kit/shellPort";
import type { InspectionStore } from "./inspectionActions";
import type { InspectionAction, InspectionState } from "./inspectionState";

export interface InspectionContext {
  port: ShellPort;
  store: InspectionStore;
  state: () => InspectionState;
  dispatch: InspectionStore["dispatch"];
}

export function createInspectionContext(port: ShellPort, store: InspectionStore): InspectionContext {
  return { port, store, state: store.getState, dispatch: store.dispatch };
}

// Every ROI change raises the epoch and tells the operator when it cost the reference.
export function changeRois(ctx: InspectionContext, action: InspectionAction) {
  const hadReference = ctx.state().reference !== null;
  ctx.port.counters.workspaceEpoch += 1;
  ctx.dispatch(action);
  if (hadReference) ctx.port.setSnapshotMessage("ROI changed. The previous reference was cleared; capture a new reference.");
}

export function runBusy(ctx: InspectionContext, work: () => Promise<void>) {
  return whileBusy((busy) => ctx.dispatch({ type: "busyChanged", busy }), ctx.port, work);
}

export function selectedRoi(ctx: InspectionContext) {
  const s = ctx.state();
  return s.rois.find((r) => r.id === s.selectedRoiId) ?? null;
}
