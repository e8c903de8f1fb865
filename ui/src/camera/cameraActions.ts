// What the camera tab does: discover, select, connect, reconnect in another format (falling back
// to the previous one), disconnect, return to the synthetic source, read and apply controls, and
// save the current frame. Every change of source or control invalidates work on earlier frames.
import type { CameraControlDescriptor, CameraFormat, CameraRequest, CameraStatus } from "../gateway/records";
import { commandErrorCode, mapCommandError } from "../i18n/commandErrors";
import { deferred, nested, type DeferredMessage } from "../i18n/messages";
import { currentFrameReady } from "../kit/counters";
import type { PanelStore } from "../kit/panelStore";
import { whileBusy, type ShellPort } from "../kit/shellPort";
import type { SourceChangeOptions } from "./sourceChange";
import {
  cameraFormatKey,
  confirmedControlFailureCodes,
  controlValueText,
  defaultFormat,
  isApplicableValue,
  isOrientationControl,
  previousCameraRequest,
} from "./cameraRules";
import type { CameraAction, CameraState } from "./cameraState";

export type CameraStore = PanelStore<CameraState, CameraAction>;

export interface CameraLinks {
  cameraStatus: () => CameraStatus | null;
  setCameraStatus: (status: CameraStatus) => void;
  invalidateFrames: (forgetDisplayed: boolean, forgetFrozen?: boolean) => void;
  startPreview: () => Promise<void>;
  refreshAfterSourceChange: (options: SourceChangeOptions, knownControls: readonly CameraControlDescriptor[]) => Promise<void>;
  sourceOperationBusy: () => boolean;
  activeBatch: () => boolean;
  // The setup a changed (or possibly changed) control invalidates, cleared in every panel.
  controlChanged: (clearCalibration: boolean, manualMessage: DeferredMessage) => void;
  setInspectionBusy: (busy: boolean) => void;
}

const orientationText = "Image orientation changed. Capture a new reference, recalibrate, and review ROI positions before measuring.";

function manualMessageFor(orientation: boolean, hardware: boolean): DeferredMessage {
  if (orientation) return orientationText;
  return hardware
    ? "Device controls changed. Manual measurements and calibration were cleared because their frozen camera evidence is no longer current."
    : "Software controls changed. Manual measurements were cleared because their frozen frame evidence is no longer current.";
}

export function createCameraActions(port: ShellPort, store: CameraStore, links: CameraLinks) {
  const state = store.getState;
  const dispatch = store.dispatch;
  const say = (message: DeferredMessage | null) => dispatch({ type: "messageShown", message });
  const failCamera = (error: unknown) => {
    const text = mapCommandError(error);
    port.setGlobalError(text);
    say(text);
  };
  const refreshCameraStatus = async () => {
    try {
      links.setCameraStatus(await port.gateway.getCameraStatus());
    } catch {
      // The badge keeps the last known state; the failure that led here is already shown.
    }
  };
  const readControls = async (): Promise<boolean> => {
    try {
      dispatch({ type: "controlsRead", controls: await port.gateway.listCameraControls() });
      return true;
    } catch (error) {
      const text = mapCommandError(error);
      dispatch({ type: "controlsLost", error: text, refreshNeeded: false });
      say(deferred("Camera connected, but controls are unavailable: {error}", { error: nested(text) }));
      return false;
    }
  };
  const runCameraOperation = (work: () => Promise<void>) => whileBusy((busy) => dispatch({ type: "busyChanged", busy }), port, work);
  const loadFormats = async (cameraId: string): Promise<CameraFormat[]> => {
    const list = await port.gateway.listCameraFormats(cameraId);
    const chosen = defaultFormat(list);
    dispatch({ type: "formatsListed", formats: list, selectedFormatKey: chosen ? cameraFormatKey(chosen) : "" });
    return list;
  };
  const selectedFormat = () => state().formats.find((f) => cameraFormatKey(f) === state().selectedFormatKey) ?? null;
  const statusLine = (source: string, status: CameraStatus) =>
    deferred(source, {
      width: status.negotiatedSize?.width ?? "?",
      height: status.negotiatedSize?.height ?? "?",
      fps: status.negotiatedFps ?? "?",
      format: status.sourceFormat ?? "native",
    });
  const startIn = async (request: CameraRequest): Promise<CameraStatus> => {
    const status = await port.gateway.startCamera(request);
    links.setCameraStatus(status);
    await links.startPreview();
    return status;
  };

  const leaveCamera = (synthetic: boolean) => {
    const knownControls = state().controls;
    return runCameraOperation(async () => {
      try {
        links.invalidateFrames(true);
        say(synthetic ? "Switching to synthetic source…" : "Stopping native camera…");
        links.setCameraStatus(synthetic ? await port.gateway.useSyntheticSource() : await port.gateway.stopCamera());
        dispatch({ type: "controlsClosed" });
        await links.refreshAfterSourceChange({}, knownControls);
        say(synthetic ? "Synthetic source active." : "Native camera stopped.");
      } catch (error) {
        failCamera(error);
        if (!synthetic) await refreshCameraStatus();
      }
    });
  };

  return {
    discover: () =>
      runCameraOperation(async () => {
        try {
          say("Requesting camera permission…");
          const granted = await port.gateway.initializeCameraAccess();
          if (!granted) {
            throw new Error(
              "Camera access was not granted. Enable it in the operating-system privacy settings, then select Discover again. If it still fails, restart KESTRUM Studio.",
            );
          }
          say("Discovering native cameras…");
          const list = await port.gateway.listCameras();
          const previous = state().selectedCameraId;
          const selected = list.some((c) => c.id === previous) ? previous : (list[0]?.id ?? "");
          dispatch({ type: "camerasListed", cameras: list, selectedCameraId: selected });
          if (list.length === 0) {
            dispatch({ type: "formatsListed", formats: [], selectedFormatKey: "" });
            port.setGlobalError("No native camera was found.");
            say("No native camera found.");
            return;
          }
          const found = await loadFormats(selected);
          say(deferred("Cameras ready: {cameraCount} · Formats: {formatCount}.", { cameraCount: list.length, formatCount: found.length }));
        } catch (error) {
          failCamera(error);
        }
      }),

    // A page that starts while a camera already supplies frames (after a reload) lists the
    // cameras without asking for permission again and selects the running camera in the format
    // it negotiated, so the selectors show what is in use rather than a pending change that could
    // only fail. The core lists no formats of a camera while it runs; the negotiated one is the
    // format known until the camera is disconnected.
    adoptActiveCamera: () =>
      runCameraOperation(async () => {
        const status = links.cameraStatus();
        const active = status?.activeCamera;
        if (!status || !active) return;
        try {
          const listed = await port.gateway.listCameras();
          const cameras = listed.some((c) => c.id === active.id) ? listed : [{ id: active.id, name: active.name }, ...listed];
          dispatch({ type: "camerasListed", cameras, selectedCameraId: active.id });
          const current = previousCameraRequest(status);
          const formats: CameraFormat[] = current
            ? [{ width: current.width, height: current.height, fps: current.fps, sourceFormat: current.sourceFormat }]
            : [];
          dispatch({ type: "formatsListed", formats, selectedFormatKey: current ? cameraFormatKey(current) : "" });
          if (await readControls()) say(statusLine("Connected · {width} × {height} · {fps} FPS · {format}", status));
        } catch (error) {
          failCamera(error);
        }
      }),

    selectCamera(cameraId: string) {
      dispatch({ type: "cameraSelected", cameraId });
      if (!cameraId) return Promise.resolve();
      return runCameraOperation(async () => {
        try {
          say("Enumerating camera formats…");
          const found = await loadFormats(cameraId);
          say(deferred("Supported camera formats ready: {count}.", { count: found.length }));
        } catch (error) {
          failCamera(error);
        }
      });
    },

    selectFormat(key: string) {
      dispatch({ type: "formatSelected", key });
    },

    connect() {
      const cameraId = state().selectedCameraId;
      if (!cameraId) {
        port.setGlobalError("Discover and select a camera first.");
        return Promise.resolve();
      }
      const knownControls = state().controls;
      return runCameraOperation(async () => {
        try {
          links.invalidateFrames(true);
          say("Opening camera and negotiating format…");
          const format = selectedFormat();
          if (!format) throw new Error("Select a supported camera resolution before connecting.");
          const status = await startIn({ cameraId, ...format });
          await links.refreshAfterSourceChange({ invalidateReference: true }, knownControls);
          if (await readControls()) say(statusLine("Connected · {width} × {height} · {fps} FPS · {format}", status));
        } catch (error) {
          failCamera(error);
          await refreshCameraStatus();
        }
      });
    },

    applyFormat() {
      const cameraStatus = links.cameraStatus();
      if (!cameraStatus?.activeCamera) {
        port.setGlobalError("Connect a camera before applying another format.");
        return Promise.resolve();
      }
      const format = selectedFormat();
      if (!format) {
        port.setGlobalError("Select a supported camera format before reconnecting.");
        return Promise.resolve();
      }
      const previousRequest = previousCameraRequest(cameraStatus);
      const knownControls = state().controls;
      const cameraId = state().selectedCameraId;
      return runCameraOperation(async () => {
        links.invalidateFrames(true);
        say("Stopping and reconnecting with the selected format…");
        try {
          const status = await startIn({ cameraId, ...format });
          await links.refreshAfterSourceChange({ invalidateReference: true }, knownControls);
          await readControls();
          say(statusLine("Format applied · {width} × {height} · {fps} FPS · {format}", status));
        } catch (firstError) {
          const requestedError = mapCommandError(firstError);
          if (!previousRequest) {
            failCamera(firstError);
            await refreshCameraStatus();
            return;
          }
          port.setGlobalError(requestedError);
          say("Selected format failed. Restoring the previous camera format…");
          try {
            await startIn(previousRequest);
            await links.refreshAfterSourceChange({ invalidateReference: true, preserveManualSetup: true }, knownControls);
            await readControls();
            dispatch({ type: "selectionRestored", cameraId: previousRequest.cameraId, formatKey: cameraFormatKey(previousRequest) });
            port.setGlobalError(requestedError);
            say(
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
            say("Camera reconnect failed. Select a format and connect again.");
            await refreshCameraStatus();
          }
        }
      });
    },

    disconnect: () => leaveCamera(false),
    returnToSynthetic: () => leaveCamera(true),
    refreshControls: () => runCameraOperation(async () => void (await readControls())),

    // A control whose outcome timed out is read again once a fresh frame shows.
    refreshAfterTimeout(usingCamera: boolean) {
      const s = state();
      if (s.controlsRefreshNeeded && port.counters.resumedFrame && s.controlBusyId === null && usingCamera) {
        dispatch({ type: "refreshTaken" });
        void readControls();
      }
    },

    setDraft(id: string, value: number) {
      dispatch({ type: "draftChanged", id, value });
    },
    askConfirmation(control: CameraControlDescriptor | null) {
      dispatch({ type: "confirmationAsked", control });
    },
    toggleGroup(group: "software" | "hardware") {
      dispatch({ type: "groupToggled", group });
    },

    async applyControl(control: CameraControlDescriptor) {
      if (links.sourceOperationBusy() || links.activeBatch()) return;
      const value = state().drafts[control.id] ?? control.value;
      if (!isApplicableValue(control, value)) {
        const text = "Enter a valid camera setting within its allowed range.";
        port.setGlobalError(text);
        say(text);
        return;
      }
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
          if (!(await readControls())) return;
        } else {
          dispatch({ type: "controlReplaced", control: answer });
        }
        say(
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
        say(text);
      } finally {
        dispatch({ type: "controlBusy", id: null });
      }
    },

    async saveFrame() {
      if (!currentFrameReady(port.counters)) {
        port.setSnapshotMessage("Wait for the resumed live frame before saving.");
        return;
      }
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
      }
    },
  };
}

export type CameraActions = ReturnType<typeof createCameraActions>;
