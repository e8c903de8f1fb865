// Saving the frame on screen to disk; only a frame of the resumed video counts as current.
import { rememberFocus } from "../gateway/focusReturn";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred } from "../i18n/messages";
import { currentFrameReady } from "../kit/counters";
import type { CameraContext } from "./cameraContext";

export async function saveCurrentFrame(ctx: CameraContext) {
  const { port, links } = ctx;
  if (!currentFrameReady(port.counters)) {
    port.setSnapshotMessage("Wait for the resumed live frame before saving.");
    return;
  }
  const giveFocusBack = rememberFocus();
  links.setInspectionBusy(true);
  port.setGlobalError(null);
  port.setSnapshotMessage("Saving current frame…");
  try {
    const receipt = await port.gateway.saveSnapshot();
    port.setSnapshotMessage(deferred("Saved {filename} · {path}", { filename: receipt.filename, path: receipt.path }));
  } catch (error) {
    const text = mapCommandError(error);
    port.setGlobalError(text);
    port.setSnapshotMessage(text);
  } finally {
    links.setInspectionBusy(false);
    giveFocusBack();
  }
}
