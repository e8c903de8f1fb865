import { describe, expect, it } from "vitest";
import { createCameraActions } from "../camera/cameraActions";
import { cameraReducer, initialCameraState } from "../camera/cameraState";
import type { CameraControlDescriptor, CameraStatus } from "../gateway/records";
import { settle } from "../testing/gatewayDouble";
import { createPanelHarness, statusOf, type PanelHarness } from "../testing/panelHarness";
import { batchResult, calibration, cameraControl, inspectionResult, lineResult, referenceAsset, toolResult } from "../testing/records";
import { createPanelStore } from "../kit/panelStore";
import { referenceOutlivesSourceChange, refreshAfterSourceChange } from "../camera/sourceChange";

const control = (id: string, scope: string, value = 0) => cameraControl({ id, name: id, scope, valueKind: "integer", value, minimum: 0, maximum: 10 });

// A workspace with a reference, an inspection result, a calibration with one line and an
// automatic result, all on the frame on screen.
function setUp(h: PanelHarness) {
  h.paint("a".repeat(32));
  h.inspection.actions.createRoiFromStage({ x: 10, y: 10, width: 50, height: 50 });
  h.inspection.store.dispatch({ type: "referenceCaptured", reference: referenceAsset() });
  h.inspection.store.dispatch({ type: "inspected", result: inspectionResult() });
  h.manual.store.dispatch({ type: "calibrated", calibration: calibration() });
  h.manual.store.dispatch({
    type: "measured",
    definition: { id: "measurement-1", label: "Line 1", geometry: { type: "line", point1: { x: 0, y: 0 }, point2: { x: 9, y: 0 } } },
    result: lineResult("measurement-1", "Line 1", 1, 9),
  });
  h.auto.store.dispatch({ type: "resultShown", result: batchResult("run-1", [toolResult("auto-tool-1", "measured", 3)]) });
  h.counters.frozenEvidenceId = "a".repeat(32);
}

function cameraOf(h: PanelHarness, controls: CameraControlDescriptor[]) {
  const store = createPanelStore(cameraReducer, { ...initialCameraState, controls, drafts: Object.fromEntries(controls.map((c) => [c.id, 1])) });
  const actions = createCameraActions(h.port, store, {
    cameraStatus: () => null as CameraStatus | null,
    setCameraStatus: () => {},
    invalidateFrames: h.invalidate,
    startPreview: async () => {},
    refreshAfterSourceChange: async () => {},
    sourceOperationBusy: () => false,
    activeBatch: () => false,
    controlChanged: h.links.controlChanged,
    setInspectionBusy: (busy) => h.inspection.actions.setBusy(busy),
  });
  return { store, actions };
}

describe("a camera control change", () => {
  it.each([
    ["a software brightness", control("software:brightness", "software"), true],
    ["the mirror", control("software:mirror", "software"), false],
    ["a hardware gain", control("hardware:gain", "hardware"), false],
  ])("of %s clears reference, results and measurements; calibration kept: %s", async (_, changed, calibrationKept) => {
    const h = createPanelHarness();
    setUp(h);
    const camera = cameraOf(h, [changed]);
    const applied = camera.actions.applyControl(changed);
    h.double.take("set_camera_control").resolve({ ...changed, value: 1 });
    await settle();
    if (changed.scope === "hardware") h.double.take("list_camera_controls").resolve([{ ...changed, value: 1 }]);
    await applied;
    expect(h.inspection.store.getState()).toMatchObject({ reference: null, result: null });
    expect(h.manual.store.getState().definitions).toEqual([]);
    expect(h.manual.store.getState().calibration !== null).toBe(calibrationKept);
    expect(h.auto.store.getState().result).toBeNull();
    expect(h.counters.frozenEvidenceId).toBeNull();
  });

  it("refused for certain keeps the setup; an uncertain outcome clears it and reads the controls again later", async () => {
    const h = createPanelHarness();
    setUp(h);
    const brightness = control("software:brightness", "software");
    const camera = cameraOf(h, [brightness]);
    const refused = camera.actions.applyControl(brightness);
    h.double.take("set_camera_control").reject({ code: "camera_control_read_only", message: "The control is read-only.", recoverable: true });
    await refused;
    expect(h.inspection.store.getState().reference).not.toBeNull();
    expect(h.manual.store.getState().definitions).toHaveLength(1);
    expect(h.text(h.shell.snapshot)).toBe("The camera setting was not applied. Your setup is unchanged; wait for a fresh preview frame before inspecting.");

    const uncertain = camera.actions.applyControl(brightness);
    h.double.take("set_camera_control").reject({ code: "camera_control_timeout", message: "The camera did not answer.", recoverable: true });
    await uncertain;
    expect(h.inspection.store.getState().reference).toBeNull();
    expect(h.manual.store.getState().definitions).toEqual([]);
    expect(camera.store.getState()).toMatchObject({ controls: [], controlsRefreshNeeded: true, controlBusyId: null });
  });

  it("a boolean draft of 2 is refused before any call", async () => {
    const h = createPanelHarness();
    const mirror = { ...control("software:mirror", "software"), valueKind: "boolean", maximum: 1 };
    const camera = cameraOf(h, [mirror]);
    camera.actions.setDraft(mirror.id, 2);
    await camera.actions.applyControl(mirror);
    expect(h.double.calls).toEqual([]);
    expect(h.shell.globalError).toBe("Enter a valid camera setting within its allowed range.");
  });
});

describe("a change of frame source", () => {
  const size = { width: 1280, height: 720 };
  it.each([
    ["kept with known controls and the same size", {}, [control("software:brightness", "software")], size, true],
    ["cleared when asked", { invalidateReference: true }, [control("software:brightness", "software")], size, false],
    ["cleared when the controls were unknown", {}, [], size, false],
    ["cleared with mirror on even at the same size", {}, [control("software:mirror", "software", 1)], size, false],
    ["cleared for another frame size", {}, [control("software:brightness", "software")], { width: 640, height: 480 }, false],
  ])("leaves the reference %s", (_, options, controls, newSize, kept) => {
    expect(referenceOutlivesSourceChange(referenceAsset(), newSize, options, controls)).toBe(kept);
  });

  it("fits the ROIs to the new size, clears what was measured and keeps the tools", async () => {
    const h = createPanelHarness();
    setUp(h);
    h.auto.actions.startAdd("width");
    h.auto.actions.applySearchRoiRect({ x: 0, y: 0, width: 40, height: 40 });
    let status = h.shell.systemStatus;
    const refreshed = refreshAfterSourceChange(
      h.port,
      {
        systemStatus: () => status,
        setSystemStatus: (s) => (status = s),
        resetFrameCounter: () => (h.counters.frameCount = 0),
        ...h.links.sourceChange,
      },
      {},
      [control("software:brightness", "software")],
    );
    h.double.take("get_system_status").resolve(statusOf({ width: 640, height: 480 }, "native-camera"));
    await settle();
    const update = h.double.take("update_rois_for_frame_size");
    expect(update.args.request).toMatchObject({ previousFrameSize: { width: 1280, height: 720 }, newFrameSize: { width: 640, height: 480 } });
    update.resolve({
      rois: [],
      previousFrameSize: { width: 1280, height: 720 },
      newFrameSize: { width: 640, height: 480 },
      frameSizeChanged: true,
      clearedRoiCount: 1,
      removedRoiIds: ["roi-1"],
      clampedRoiIds: [],
      message: "1 ROI no longer fits the 640 × 480 frame and was removed.",
    });
    await refreshed;
    expect(status.frameWidth).toBe(640);
    expect(h.inspection.store.getState()).toMatchObject({ rois: [], selectedRoiId: null, reference: null, result: null });
    expect(h.manual.store.getState()).toMatchObject({ calibration: null, definitions: [], message: "Camera source changed. Recalibrate and recreate manual measurements." });
    expect(h.auto.store.getState().result).toBeNull();
    expect(h.auto.store.getState().tools).toHaveLength(1);
    expect(h.counters.frameCount).toBe(0);
    expect(h.shell.snapshot).toBe("1 ROI no longer fits the 640 × 480 frame and was removed.");
  });
});
