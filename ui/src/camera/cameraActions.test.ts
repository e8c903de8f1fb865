import { describe, expect, it } from "vitest";
import type { CameraDescriptor, CameraFormat, CameraStatus } from "../gateway/records";
import { createPanelStore } from "../kit/panelStore";
import { settle } from "../testing/gatewayDouble";
import { createPanelHarness } from "../testing/panelHarness";
import { cameraControl } from "../testing/records";
import { createCameraActions } from "./cameraActions";
import { cameraFormatKey, formatChangePending } from "./cameraRules";
import { cameraReducer, initialCameraState } from "./cameraState";

const running: CameraStatus = {
  lifecycle: "running",
  activeCamera: { id: "usb-1", name: "Bench camera", backend: "v4l2" },
  requestedSize: { width: 640, height: 480 },
  negotiatedSize: { width: 640, height: 480 },
  requestedFps: 30,
  negotiatedFps: 30,
  sourceFormat: "MJPEG",
  measuredFps: 29.9,
  lastError: null,
};
const vga: CameraFormat = { width: 640, height: 480, fps: 30, sourceFormat: "MJPEG" };
const bench: CameraDescriptor = { id: "usb-1", name: "Bench camera" };
const other: CameraDescriptor = { id: "usb-2", name: "Spare camera" };

function adopting(status: CameraStatus) {
  const h = createPanelHarness();
  const store = createPanelStore(cameraReducer, initialCameraState);
  const actions = createCameraActions(h.port, store, {
    cameraStatus: () => status,
    setCameraStatus: () => {},
    invalidateFrames: h.invalidate,
    startPreview: async () => {},
    refreshAfterSourceChange: async () => {},
    sourceOperationBusy: () => false,
    activeBatch: () => false,
    controlChanged: h.links.controlChanged,
    setInspectionBusy: () => {},
  });
  return { h, store, actions };
}

describe("a page that starts while a camera runs", () => {
  it.each([
    ["its camera listed", [other, bench], [other, bench]],
    ["its camera missing from the list", [other], [bench, other]],
  ])("with %s selects the running camera in its negotiated format and reads its controls", async (_, cameras, shown) => {
    const { h, store, actions } = adopting(running);
    const done = actions.adoptActiveCamera();
    h.double.take("list_cameras").resolve(cameras);
    await settle();
    h.double.take("list_camera_controls").resolve([cameraControl({ id: "software:brightness", value: 4 })]);
    await done;
    const s = store.getState();
    expect(s.cameras).toEqual(shown);
    expect(s.selectedCameraId).toBe("usb-1");
    expect(s.formats).toEqual([vga]);
    expect(s.selectedFormatKey).toBe(cameraFormatKey(vga));
    expect(s.controls.map((c) => c.id)).toEqual(["software:brightness"]);
    expect(s.drafts).toEqual({ "software:brightness": 4 });
    const selected = s.formats.find((f) => cameraFormatKey(f) === s.selectedFormatKey) ?? null;
    expect(formatChangePending(running, s.selectedCameraId, selected)).toBe(false);
    // Neither a permission request nor a format listing, which the core refuses while a camera runs.
    expect(h.double.calls.map((c) => c.command)).toEqual(["list_cameras", "list_camera_controls"]);
    expect(h.text(s.message)).toBe("Connected · 640 × 480 · 30 FPS · MJPEG");
    expect(s.busy).toBe(false);
  });

  it("shows a failed listing in the camera message and the error line", async () => {
    const { h, store, actions } = adopting(running);
    const done = actions.adoptActiveCamera();
    h.double.take("list_cameras").reject({ code: "camera_backend_unavailable", message: "Camera backend is unavailable.", recoverable: true });
    await done;
    expect(h.text(store.getState().message)).toBe("Camera backend is unavailable.");
    expect(h.text(h.shell.globalError)).toBe("Camera backend is unavailable.");
  });

  it("asks nothing without an active camera", async () => {
    const { h, actions } = adopting({ ...running, activeCamera: null });
    await actions.adoptActiveCamera();
    expect(h.double.calls).toHaveLength(0);
  });
});
