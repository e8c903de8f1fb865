// What the camera tab does, composed from its modules: discovering and choosing a camera
// (cameraDiscoveryActions), connecting, reconnecting and leaving it (cameraConnectionActions),
// its image controls (cameraControlActions) and saving the current frame (frameSaveActions).
// This file holds the links to the shell they share.
import type { CameraControlDescriptor, CameraStatus } from "../gateway/records";
import type { DeferredMessage } from "../i18n/messages";
import type { PanelStore } from "../kit/panelStore";
import type { ShellPort } from "../kit/shellPort";
import type { SourceChangeOptions } from "./sourceChange";
import { applyCameraFormat, connectCamera, disconnectCamera, returnToSynthetic } from "./cameraConnectionActions";
import { createCameraContext } from "./cameraContext";
import {
  applyControl,
  askControlConfirmation,
  refreshControls,
  refreshControlsAfterTimeout,
  setControlDraft,
  toggleControlGroup,
} from "./cameraControlActions";
import { adoptActiveCamera, discoverCameras, selectCamera, selectFormat } from "./cameraDiscoveryActions";
import type { CameraAction, CameraState } from "./cameraState";
import { saveCurrentFrame } from "./frameSaveActions";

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

export function createCameraActions(port: ShellPort, store: CameraStore, links: CameraLinks) {
  const ctx = createCameraContext(port, store, links);
  return {
    discover: () => discoverCameras(ctx),
    adoptActiveCamera: () => adoptActiveCamera(ctx),
    selectCamera: (cameraId: string) => selectCamera(ctx, cameraId),
    selectFormat: (key: string) => selectFormat(ctx, key),
    connect: () => connectCamera(ctx),
    applyFormat: () => applyCameraFormat(ctx),
    disconnect: () => disconnectCamera(ctx),
    returnToSynthetic: () => returnToSynthetic(ctx),
    refreshControls: () => refreshControls(ctx),
    refreshAfterTimeout: (usingCamera: boolean) => refreshControlsAfterTimeout(ctx, usingCamera),
    setDraft: (id: string, value: number) => setControlDraft(ctx, id, value),
    askConfirmation: (control: CameraControlDescriptor | null) => askControlConfirmation(ctx, control),
    toggleGroup: (group: "software" | "hardware") => toggleControlGroup(ctx, group),
    applyControl: (control: CameraControlDescriptor) => applyControl(ctx, control),
    saveFrame: () => saveCurrentFrame(ctx),
  };
}

export type CameraActions = ReturnType<typeof createCameraActions>;
