// Finding the cameras and choosing one and its format; nothing here opens a camera.
import type { CameraFormat } from "../gateway/records";
import { deferred } from "../i18n/messages";
import { cameraFormatKey, previousCameraRequest } from "./cameraRules";
import { failCamera, loadFormats, readControls, runCameraOperation, statusLine, type CameraContext } from "./cameraContext";

export function discoverCameras(ctx: CameraContext) {
  return runCameraOperation(ctx, async () => {
    try {
      ctx.say("Requesting camera permission…");
      const granted = await ctx.port.gateway.initializeCameraAccess();
      if (!granted) {
        throw new Error(
          "Camera access was not granted. Enable it in the operating-system privacy settings, then select Discover again. If it still fails, restart KESTRUM Studio.",
        );
      }
      ctx.say("Discovering native cameras…");
      const list = await ctx.port.gateway.listCameras();
      const previous = ctx.state().selectedCameraId;
      const selected = list.some((c) => c.id === previous) ? previous : (list[0]?.id ?? "");
      ctx.dispatch({ type: "camerasListed", cameras: list, selectedCameraId: selected });
      if (list.length === 0) {
        ctx.dispatch({ type: "formatsListed", formats: [], selectedFormatKey: "" });
        ctx.port.setGlobalError("No native camera was found.");
        ctx.say("No native camera found.");
        return;
      }
      const found = await loadFormats(ctx, selected);
      ctx.say(deferred("Cameras ready: {cameraCount} · Formats: {formatCount}.", { cameraCount: list.length, formatCount: found.length }));
    } catch (error) {
      failCamera(ctx, error);
    }
  });
}

// A page that starts while a camera already supplies frames (after a reload) lists the cameras
// without asking for permission again and selects the running camera in the format it
// negotiated, so the selectors show what is in use rather than a pending change that could only
// fail. The core lists no formats of a camera while it runs; the negotiated one is the format
// known until the camera is disconnected.
export function adoptActiveCamera(ctx: CameraContext) {
  return runCameraOperation(ctx, async () => {
    const status = ctx.links.cameraStatus();
    const active = status?.activeCamera;
    if (!status || !active) return;
    try {
      const listed = await ctx.port.gateway.listCameras();
      const cameras = listed.some((c) => c.id === active.id) ? listed : [{ id: active.id, name: active.name }, ...listed];
      ctx.dispatch({ type: "camerasListed", cameras, selectedCameraId: active.id });
      const current = previousCameraRequest(status);
      const formats: CameraFormat[] = current
        ? [{ width: current.width, height: current.height, fps: current.fps, sourceFormat: current.sourceFormat }]
        : [];
      ctx.dispatch({ type: "formatsListed", formats, selectedFormatKey: current ? cameraFormatKey(current) : "" });
      if (await readControls(ctx)) ctx.say(statusLine("Connected · {width} × {height} · {fps} FPS · {format}", status));
    } catch (error) {
      failCamera(ctx, error);
    }
  });
}

export function selectCamera(ctx: CameraContext, cameraId: string) {
  ctx.dispatch({ type: "cameraSelected", cameraId });
  if (!cameraId) return Promise.resolve();
  return runCameraOperation(ctx, async () => {
    try {
      ctx.say("Enumerating camera formats…");
      const found = await loadFormats(ctx, cameraId);
      ctx.say(deferred("Supported camera formats ready: {count}.", { count: found.length }));
    } catch (error) {
      failCamera(ctx, error);
    }
  });
}

export function selectFormat(ctx: CameraContext, key: string) {
  ctx.dispatch({ type: "formatSelected", key });
}
