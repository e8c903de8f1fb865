// What the measure tab does, composed from its modules: calibration, measuring input, the list
// and its report, restoring, and the shell's transitions. Every call binds to one frozen evidence
// frame: the first measurement or calibration freezes the frame it used, later ones reuse it while
// the video keeps running, and an answer whose frame, configuration or setup is gone is dropped.
import type { CalibrationInfo, ImagePoint, ManualMeasurementDefinition, Roi, Size } from "../gateway/records";
import type { DeferredMessage } from "../i18n/messages";
import type { PanelStore } from "../kit/panelStore";
import type { ShellPort } from "../kit/shellPort";
import { clearCalibration, commitKnownDistance, loadCalibration, refreshCalibrationQuality, setKnownDistance } from "./calibrationActions";
import { createManualContext } from "./manualContext";
import { restoreManualMeasurements, restorePendingOnFrame } from "./manualRestoreActions";
import type { ManualTool } from "./manualRules";
import { controlChanged, leaveTab, sourceChanged, tabEntered } from "./manualTransitions";
import {
  cancelInput,
  checkFrameOnScreen,
  finishPolygon,
  measureFromCoordinates,
  measureRectangle,
  placePoint,
  selectTool,
} from "./measureInputActions";
import { clearMeasurements, exportMeasurementReport, openMeasurementOutput, removeMeasurement } from "./measurementListActions";
import type { ManualAction, ManualState } from "./measurementState";

export type ManualStore = PanelStore<ManualState, ManualAction>;

// How the measure tab reaches the other panels and the shell's inputs.
export interface ManualLinks {
  // A new calibration makes the automatic results and the workflow result stale.
  calibrationApplied: () => void;
  sharedCalibrationCleared: () => void;
  // Library operations and an active batch make the panel inert as well.
  externallyBusy: () => boolean;
}

export interface RestoreRequest {
  definitions: ManualMeasurementDefinition[];
  calibration: CalibrationInfo | null;
  frameSize: Size;
  isWanted: () => boolean;
  displayedFrameOnly: boolean;
  configurationEpoch: number;
}

export function createManualActions(port: ShellPort, store: ManualStore, links: ManualLinks) {
  const ctx = createManualContext(port, store, links);
  return {
    restoreManualMeasurements: (r: RestoreRequest) => restoreManualMeasurements(ctx, r),
    selectTool: (tool: ManualTool) => selectTool(ctx, tool),
    checkFrameOnScreen: () => checkFrameOnScreen(ctx),
    placePoint: (point: ImagePoint) => placePoint(ctx, point),
    measureRectangle: (rect: Roi) => measureRectangle(ctx, rect),
    finishPolygon: () => finishPolygon(ctx),
    measureFromCoordinates: (points: readonly ImagePoint[]) => measureFromCoordinates(ctx, points),
    setKnownDistance: (value: number) => setKnownDistance(ctx, value),
    commitKnownDistance: () => commitKnownDistance(ctx),
    clearCalibration: () => clearCalibration(ctx),
    clearMeasurements: () => clearMeasurements(ctx),
    removeMeasurement: (id: string) => removeMeasurement(ctx, id),
    exportReport: () => exportMeasurementReport(ctx),
    openOutput: () => openMeasurementOutput(ctx),
    refreshCalibrationQuality: () => refreshCalibrationQuality(ctx),
    restorePendingOnFrame: () => restorePendingOnFrame(ctx),
    // Transitions the shell calls.
    setMessage: ctx.say,
    tabEntered: () => tabEntered(ctx),
    leaveTab: () => leaveTab(ctx),
    cancelInput: () => cancelInput(ctx),
    sourceChanged: (preserveSetup: boolean) => sourceChanged(ctx, preserveSetup),
    controlChanged: (clearCalibration: boolean, message: DeferredMessage) => controlChanged(ctx, clearCalibration, message),
    loadCalibration: (calibration: CalibrationInfo | null) => loadCalibration(ctx, calibration),
  };
}

export type ManualActions = ReturnType<typeof createManualActions>;
