// Opening a camera, reconnecting it in another format (falling back to the previous one) and
// leaving it for no source or the synthetic one. Every change of source invalidates earlier frames.
import { mapCommandError } from "../i18n/commandErrors";
import { deferred, nested } from "../i18n/messages";
import { cameraControl } from "./cameraFocus";
import { cameraFormatKey, previousCameraRequest } from "./cameraRules";
import {
  failCamera,
  readControls,
  refreshCameraStatus,
  runCameraOperation,
  selectedFormat,
  startIn,
  statusLine,
  type CameraContext,
} from "./cameraContext";

export function connectCamera(ctx: CameraContext) {
  const { port, links } = ctx;
  const cameraId = ctx.state().selectedCameraId;
  if (!cameraId) {
    port.setGlobalError("Discover and select a camera first.");
    return Promise.resolve();
  }
  const knownControls = ctx.state().controls;
  return runCameraOperation(ctx, async () => {
    try {
      links.invalidateFrames(true);
      ctx.say("Opening camera and negotiating format…");
      const format = selectedFormat(ctx);
      if (!format) throw new Error("Select a supported camera resolution before connecting.");
      const status = await startIn(ctx, { cameraId, ...format });
      await links.refreshAfterSourceChange({ invalidateReference: true }, knownControls);
      if (await readControls(ctx)) ctx.say(statusLine("Connected · {width} × {height} · {fps} FPS · {format}", status));
    } catch (error) {
      failCamera(ctx, error);
      await refreshCameraStatus(ctx);
    }
  });
}

export function applyCameraFormat(ctx: CameraContext) {
  const { port, links } = ctx;
  const cameraStatus = links.cameraStatus();
  if (!cameraStatus?.activeCamera) {
    port.setGlobalError("Connect a camera before applying another format.");
    return Promise.resolve();
  }
  const format = selectedFormat(ctx);
  if (!format) {
    port.setGlobalError("Select a supported camera format before reconnecting.");
    return Promise.resolve();
  }
  const previousRequest = previousCameraRequest(cameraStatus);
  const knownControls = ctx.state().controls;
  const cameraId = ctx.state().selectedCameraId;
  return runCameraOperation(ctx, async () => {
    links.invalidateFrames(true);
    ctx.say("Stopping and reconnecting with the selected format…");
    try {
      const status = await startIn(ctx, { cameraId, ...format });
      await links.refreshAfterSourceChange({ invalidateReference: true }, knownControls);
      await readControls(ctx);
      ctx.say(statusLine("Format applied · {width} × {height} · {fps} FPS · {format}", status));
    } catch (firstError) {
      const requestedError = mapCommandError(firstError);
      if (!previousRequest) {
        failCamera(ctx, firstError);
        await refreshCameraStatus(ctx);
        return;
      }
      port.setGlobalError(requestedError);
      ctx.say("Selected format failed. Restoring the previous camera format…");
      try {
        await startIn(ctx, previousRequest);
        await links.refreshAfterSourceChange({ invalidateReference: true, preserveManualSetup: true }, knownControls);
        await readControls(ctx);
        ctx.dispatch({ type: "selectionRestored", cameraId: previousRequest.cameraId, formatKey: cameraFormatKey(previousRequest) });
        port.setGlobalError(requestedError);
        ctx.say(
          deferred("Selected format failed and the previous format was restored · {width} × {height} · {fps} FPS · {format}", {
            width: previousRequest.width,
            height: previousRequest.height,
            fps: previousRequest.fps,
            format: previousRequest.sourceFormat,
          }),
        );
      } catch (restoreError) {
        port.setGlobalError(
          deferred("{requestedError} Previous format recovery also failed: {restoreError}", {
            requestedError: nested(requestedError),
            restoreError: nested(mapCommandError(restoreError)),
          }),
        );
        ctx.say("Camera reconnect failed. Select a format and connect again.");
        await refreshCameraStatus(ctx);
      }
    }
    // Apply format goes once the format is the camera's: Disconnect is the control beside it.
  }, () => cameraControl.applyFormat() ?? cameraControl.connect());
}

function leaveCamera(ctx: CameraContext, synthetic: boolean) {
  const { port, links } = ctx;
  const knownControls = ctx.state().controls;
  return runCameraOperation(ctx, async () => {
    try {
      links.invalidateFrames(true);
      ctx.say(synthetic ? "Switching to synthetic source…" : "Stopping native camera…");
      links.setCameraStatus(synthetic ? await port.gateway.useSyntheticSource() : await port.gateway.stopCamera());
      ctx.dispatch({ type: "controlsClosed" });
      await links.refreshAfterSourceChange({}, knownControls);
      ctx.say(synthetic ? "Synthetic source active." : "Native camera stopped.");
      // "Return to synthetic source" goes with the camera; Connect is the next step from there.
      return synthetic ? cameraControl.connect : undefined;
    } catch (error) {
      failCamera(ctx, error);
      if (!synthetic) await refreshCameraStatus(ctx);
      return undefined;
    }
  });
}

export function disconnectCamera(ctx: CameraContext) {
  return leaveCamera(ctx, false);
}

export function returnToSynthetic(ctx: CameraContext) {
  return leaveCamera(ctx, true);
}
