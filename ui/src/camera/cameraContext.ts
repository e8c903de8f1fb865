// What the camera tab's actions share: the port, the store, the links to the shell, and the steps
// several actions take the same way (reading the controls, listing formats, starting a camera).
import type { CameraFormat, CameraRequest, CameraStatus } from "../gateway/records";
import { mapCommandError } from "../i18n/commandErrors";
import { deferred, nested, type DeferredMessage } from "../i18n/messages";
import type { FindControl } from "../gateway/focusReturn";
import { whileBusy, type ShellPort } from "../kit/shellPort";
import type { CameraLinks, CameraStore } from "./cameraActions";
import { cameraFormatKey, defaultFormat } from "./cameraRules";
import type { CameraState } from "./cameraState";

export interface CameraContext {
  port: ShellPort;
  store: CameraStore;
  links: CameraLinks;
  state: () => CameraState;
  dispatch: CameraStore["dispatch"];
  say: (message: DeferredMessage | null) => void;
}

export function createCameraContext(port: ShellPort, store: CameraStore, links: CameraLinks): CameraContext {
  const dispatch = store.dispatch;
  return {
    port,
    store,
    links,
    state: store.getState,
    dispatch,
    say: (message) => dispatch({ type: "messageShown", message }),
  };
}

export function failCamera(ctx: CameraContext, error: unknown) {
  const text = mapCommandError(error);
  ctx.port.setGlobalError(text);
  ctx.say(text);
}

export async function refreshCameraStatus(ctx: CameraContext) {
  try {
    ctx.links.setCameraStatus(await ctx.port.gateway.getCameraStatus());
  } catch {
    // The badge keeps the last known state; the failure that led here is already shown.
  }
}

export async function readControls(ctx: CameraContext): Promise<boolean> {
  try {
    ctx.dispatch({ type: "controlsRead", controls: await ctx.port.gateway.listCameraControls() });
    return true;
  } catch (error) {
    const text = mapCommandError(error);
    ctx.dispatch({ type: "controlsLost", error: text, refreshNeeded: false });
    ctx.say(deferred("Camera connected, but controls are unavailable: {error}", { error: nested(text) }));
    return false;
  }
}

// `next` finds the control the focus goes to when the operation ends, where its own may have gone.
export function runCameraOperation(ctx: CameraContext, work: () => Promise<void | FindControl>, next?: FindControl) {
  return whileBusy((busy) => ctx.dispatch({ type: "busyChanged", busy }), ctx.port, async () => (await work()) ?? next);
}

export async function loadFormats(ctx: CameraContext, cameraId: string): Promise<CameraFormat[]> {
  const list = await ctx.port.gateway.listCameraFormats(cameraId);
  const chosen = defaultFormat(list);
  ctx.dispatch({ type: "formatsListed", formats: list, selectedFormatKey: chosen ? cameraFormatKey(chosen) : "" });
  return list;
}

export function selectedFormat(ctx: CameraContext) {
  const s = ctx.state();
  return s.formats.find((f) => cameraFormatKey(f) === s.selectedFormatKey) ?? null;
}

export function statusLine(source: string, status: CameraStatus) {
  return deferred(source, {
    width: status.negotiatedSize?.width ?? "?",
    height: status.negotiatedSize?.height ?? "?",
    fps: status.negotiatedFps ?? "?",
    format: status.sourceFormat ?? "native",
  });
}

export async function startIn(ctx: CameraContext, request: CameraRequest): Promise<CameraStatus> {
  const status = await ctx.port.gateway.startCamera(request);
  ctx.links.setCameraStatus(status);
  await ctx.links.startPreview();
  return status;
}
