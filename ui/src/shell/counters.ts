// The shell's counters and evidence references: they change without redrawing and tell an
// asynchronous answer whether the setup, frame or configuration it began under is still current.
import type { CalibrationInfo, ManualMeasurementDefinition, Size } from "../gateway/records";

export interface PendingRestore {
  configurationEpoch: number;
  definitions: ManualMeasurementDefinition[];
  calibration: CalibrationInfo | null;
  frameSize: Size;
}

export interface ShellCounters {
  workspaceEpoch: number;
  frameGeneration: number;
  pullGeneration: number;
  configurationEpoch: number;
  latestEvidenceId: string | null;
  frozenEvidenceId: string | null;
  pendingRestore: PendingRestore | null;
  resumedFrame: boolean;
  previewRunning: boolean;
  frameCount: number;
  frameCountShownAt: number;
  measureResumeTried: boolean;
  // Restores started by painted frames are numbered so that only the newest clears manual busy.
  restoreNumber: number;
}

export function createShellCounters(): ShellCounters {
  return {
    workspaceEpoch: 0,
    frameGeneration: 0,
    pullGeneration: 0,
    configurationEpoch: 0,
    latestEvidenceId: null,
    frozenEvidenceId: null,
    pendingRestore: null,
    resumedFrame: false,
    previewRunning: true,
    frameCount: 0,
    frameCountShownAt: 0,
    measureResumeTried: false,
    restoreNumber: 0,
  };
}

// The displayed frame is current evidence while the preview is running and a frame was painted
// since the last resume or invalidation.
export function currentFrameReady(counters: ShellCounters): boolean {
  return counters.previewRunning && counters.resumedFrame;
}
