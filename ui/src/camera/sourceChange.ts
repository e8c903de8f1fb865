// After every change of frame source (connect, format change, restore, stop, synthetic source):
// learn the new frame size, fit the ROIs to it, and clear what was measured on the old source.
import { isOrientationControl } from "./cameraRules";
import type { CameraControlDescriptor, NamedRoi, ReferenceAsset, Size, SystemStatus } from "../gateway/records";
import { sameSize } from "../stage/geometry";
import type { ShellPort } from "../kit/shellPort";

export interface SourceChangeOptions {
  invalidateReference?: boolean;
  preserveManualSetup?: boolean;
}

export interface SourceChangeParts {
  systemStatus: () => SystemStatus | null;
  setSystemStatus: (status: SystemStatus) => void;
  rois: () => NamedRoi[];
  reference: () => ReferenceAsset | null;
  resetFrameCounter: () => void;
  inspectionChanged: (rois: NamedRoi[], clearReference: boolean) => void;
  autoChanged: () => void;
  manualChanged: (preserveSetup: boolean) => void;
}

const statusSize = (s: SystemStatus): Size => ({ width: s.frameWidth, height: s.frameHeight });

// The reference stays only when nothing about the picture may have changed: same size, known
// controls, and neither mirror nor flip on.
export function referenceOutlivesSourceChange(
  reference: ReferenceAsset,
  newFrameSize: Size,
  options: SourceChangeOptions,
  knownControls: readonly CameraControlDescriptor[],
): boolean {
  const orientationOn = knownControls.some((c) => isOrientationControl(c.id) && c.value === 1);
  return !(options.invalidateReference || knownControls.length === 0 || orientationOn || !sameSize(reference.frameSize, newFrameSize));
}

export async function refreshAfterSourceChange(
  port: ShellPort,
  parts: SourceChangeParts,
  options: SourceChangeOptions,
  knownControls: readonly CameraControlDescriptor[],
): Promise<void> {
  const previous = parts.systemStatus();
  const status = await port.gateway.getSystemStatus();
  const newFrameSize = statusSize(status);
  let update;
  try {
    update = await port.gateway.updateRoisForFrameSize({
      rois: parts.rois(),
      previousFrameSize: previous ? statusSize(previous) : null,
      newFrameSize,
    });
  } catch (error) {
    // The source did change: keep the page's frame source and frame size true to the core, so
    // that the stage does not map points onto the old frame size; the ROIs stay as they were.
    parts.setSystemStatus(status);
    throw error;
  }
  parts.setSystemStatus(status);
  const reference = parts.reference();
  const clearReference = reference !== null && !referenceOutlivesSourceChange(reference, newFrameSize, options, knownControls);
  parts.inspectionChanged(update.rois, clearReference);
  parts.resetFrameCounter();
  parts.autoChanged();
  parts.manualChanged(options.preserveManualSetup ?? false);
  if (update.frameSizeChanged || update.clampedRoiIds.length > 0 || update.removedRoiIds.length > 0) {
    port.setSnapshotMessage(update.message);
  }
}
