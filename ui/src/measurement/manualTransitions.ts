// What the shell tells the measure tab: the tab entered or left, the source or a control changed.
import { deferred, type DeferredMessage } from "../i18n/messages";
import { toolInfo } from "./manualRules";
import { previewStoppedText, type ManualContext } from "./manualContext";

export function tabEntered(ctx: ManualContext) {
  ctx.dispatch({ type: "pendingPointsDropped" });
  ctx.say(
    ctx.counters.previewRunning
      ? deferred("Live preview stays active. {instruction}", { instruction: deferred(toolInfo(ctx.state().tool).instruction, {}) })
      : previewStoppedText,
  );
}

export function leaveTab(ctx: ManualContext) {
  ctx.dispatch({ type: "pendingPointsDropped" });
}

export function sourceChanged(ctx: ManualContext, preserveSetup: boolean) {
  if (!preserveSetup) ctx.counters.configurationEpoch += 1;
  ctx.dispatch({ type: "sourceChanged", preserveSetup });
  ctx.say(
    preserveSetup
      ? "Previous camera format restored. Recheck calibration and measurements before using them."
      : "Camera source changed. Recalibrate and recreate manual measurements.",
  );
}

export function controlChanged(ctx: ManualContext, clearCalibration: boolean, message: DeferredMessage) {
  ctx.counters.configurationEpoch += 1;
  ctx.dispatch({ type: "controlChanged", clearCalibration });
  ctx.say(message);
}
