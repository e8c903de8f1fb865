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

// Invalidation: the epoch and both generations rise; forgetting the displayed frame also drops
// the resumed flag, and forgetting the frozen evidence drops a restore still waiting for a frame.
export function invalidateFrameCounters(c: ShellCounters, forgetDisplayed: boolean, forgetFrozen: boolean = forgetDisplayed): void {
  c.workspaceEpoch += 1;
  c.pullGeneration += 1;
  c.frameGeneration += 1;
  if (forgetDisplayed) {
    c.latestEvidenceId = null;
    c.resumedFrame = false;
  }
  if (forgetFrozen) {
    c.frozenEvidenceId = null;
    c.pendingRestore = null;
  }
}

// A frame the stage painted under `generation`: it becomes the frame on screen unless a newer
// generation began meanwhile. Answers whether it counted.
export function notePaintedFrame(c: ShellCounters, evidenceId: string, generation: number): boolean {
  if (generation !== c.frameGeneration) return false;
  c.latestEvidenceId = evidenceId;
  if (c.previewRunning) c.resumedFrame = true;
  c.frameCount += 1;
  return true;
}
