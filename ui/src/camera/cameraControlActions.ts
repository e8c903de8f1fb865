// Reading and applying the camera's image controls. A changed (or possibly changed) control
// invalidates the setup that depended on the image, in every panel.
import { rememberFocus } from "../gateway/focusReturn";
import { cameraControl } from "./cameraFocus";
import type { CameraControlDescriptor } from "../gateway/records";
import { commandErrorCode, mapCommandError } from "../i18n/commandErrors";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { confirmedControlFailureCodes, controlValueText, isApplicableValue, isOrientationControl } from "./cameraRules";
import { readControls, runCameraOperation, type CameraContext } from "./cameraContext";

const orientationText = "Image orientation changed. Capture a new reference, recalibrate, and review ROI positions before measuring.";

function manualMessageFor(orientation: boolean, hardware: boolean): DeferredMessage {
  if (orientation) return orientationText;
  return hardware
    ? "Device controls changed. Manual measurements and calibration were cleared because their frozen camera evidence is no longer current."
    : "Software controls changed. Manual measurements were cleared because their frozen frame evidence is no longer current.";
}

export function refreshControls(ctx: CameraContext) {
  return runCameraOperation(ctx, async () => void (await readControls(ctx)));
}

// A control whose outcome timed out is read again once a fresh frame shows.
export function refreshControlsAfterTimeout(ctx: CameraContext, usingCamera: boolean) {
  const s = ctx.state();
  if (s.controlsRefreshNeeded && ctx.port.counters.resumedFrame && s.controlBusyId === null && usingCamera) {
    ctx.dispatch({ type: "refreshTaken" });
    void readControls(ctx);
  }
}

export function setControlDraft(ctx: CameraContext, id: string, value: number) {
  ctx.dispatch({ type: "draftChanged", id, value });
}

export function askControlConfirmation(ctx: CameraContext, control: CameraControlDescriptor | null) {
  ctx.dispatch({ type: "confirmationAsked", control });
}

export function toggleControlGroup(ctx: CameraContext, group: "software" | "hardware") {
  ctx.dispatch({ type: "groupToggled", group });
}

export async function applyControl(ctx: CameraContext, control: CameraControlDescriptor) {
  const { port, links, dispatch } = ctx;
  if (links.sourceOperationBusy() || links.activeBatch()) return;
  const value = ctx.state().drafts[control.id] ?? control.value;
  if (!isApplicableValue(control, value)) {
    const text = "Enter a valid camera setting within its allowed range.";
    port.setGlobalError(text);
    ctx.say(text);
    return;
  }
  // Begun from the confirmation dialog, which has closed: the focus comes back to the control's
  // row, to Apply if a value is still to apply, else to the value's own field.
  const giveFocusBack = rememberFocus();
  const row = cameraControl.control(control.id);
  const next = () => {
    const field = row();
    const apply = field?.querySelector(".control-apply");
    return apply && !apply.matches(":disabled") ? apply : (field?.querySelector("select, input") ?? null);
  };
  links.invalidateFrames(true, false);
  port.setSnapshotMessage("Applying image setting. Wait for a fresh preview frame before inspecting.");
  dispatch({ type: "controlBusy", id: control.id });
  port.setGlobalError(null);
  const orientation = isOrientationControl(control.id);
  try {
    const answer = await port.gateway.setCameraControl({ id: control.id, value });
    const hardware = answer.scope === "hardware";
    links.controlChanged(orientation || hardware, manualMessageFor(orientation, hardware));
    port.setSnapshotMessage("Camera image settings changed or their outcome is uncertain. Capture a new reference before inspecting.");
    if (hardware) {
      if (!(await readControls(ctx))) return;
    } else {
      dispatch({ type: "controlReplaced", control: answer });
    }
    ctx.say(
      orientation
        ? orientationText
        : deferred("{name} set to {value}", { name: answer.name, value: deferred(controlValueText(answer, answer.value), {}) }),
    );
  } catch (error) {
    const code = commandErrorCode(error);
    const text = mapCommandError(error);
    if (code !== null && confirmedControlFailureCodes.has(code)) {
      port.counters.frozenEvidenceId = null;
      port.counters.pendingRestore = null;
      port.setSnapshotMessage("The camera setting was not applied. Your setup is unchanged; wait for a fresh preview frame before inspecting.");
    } else {
      const hardware = control.scope === "hardware";
      links.controlChanged(orientation || hardware, manualMessageFor(orientation, hardware));
      dispatch({ type: "controlsLost", error: text, refreshNeeded: code === "camera_control_timeout" });
    }
    port.setGlobalError(text);
    ctx.say(text);
  } finally {
    dispatch({ type: "controlBusy", id: null });
    giveFocusBack(next);
  }
}
