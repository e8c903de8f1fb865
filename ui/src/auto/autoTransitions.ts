// What the shell and the other panels tell the auto measure tab: the tab entered or left, editing
// cancelled, the source changed, the results or the shared calibration gone.
import { settleFocus } from "../gateway/focusReturn";
import type { AutoContext } from "./autoContext";
import { autoControl } from "./autoFocus";

// Transitions the shell and the other panels call.
export function tabEntered(ctx: AutoContext) {
  const s = ctx.state();
  ctx.say(
    s.pendingKind !== null
      ? "Drag one Search ROI to create the pending tool."
      : s.selectedToolId !== null
        ? "Run the current setup, or choose Redraw Search ROI to change its search area."
        : "Choose a tool type, then drag its Search ROI to create it.",
  );
}

export function leaveTab(ctx: AutoContext) {
  ctx.dispatch({ type: "editingCancelled" });
}

// Escape: a control of the pending tool or of the coordinate editor leaves with them.
export function cancelEditing(ctx: AutoContext) {
  settleFocus(ctx.state().pendingKind !== null ? autoControl.firstAdd : autoControl.redraw);
  ctx.dispatch({ type: "editingCancelled" });
  ctx.say("Search ROI editing cancelled.");
}

export function sourceChanged(ctx: AutoContext) {
  ctx.dispatch({ type: "editingCancelled" });
  ctx.dispatch({ type: "resultsCleared" });
}

export function resultsInvalidated(ctx: AutoContext) {
  ctx.dispatch({ type: "resultsCleared" });
}

export function sharedCalibrationCleared(ctx: AutoContext) {
  ctx.dispatch({ type: "resultsCleared" });
  ctx.say("Shared calibration cleared. Auto Measurement will report pixel values until a new calibration is set.");
}
