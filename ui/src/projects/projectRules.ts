// How the workspace becomes a project draft and a save request. A project keeps the inspection
// and manual-measurement part of the workspace; renaming it saves the same project, only "Save
// as new" makes a copy.
import type { ProjectDocument, ProjectDraft, ProjectSaveRequest } from "../gateway/libraryRecords";
import type { Size } from "../gateway/records";
import { requestedResolution } from "../kit/recipeFacts";
import { sameCanonical, type DocumentWorkspace } from "../kit/unsavedChanges";
import { normalizedCalibration } from "../kit/workspaceFingerprint";

export function projectDraftFromWorkspace(w: DocumentWorkspace & { frameSize: Size }, loaded: ProjectDocument | null): ProjectDraft {
  return {
    name: w.projectName,
    mode: loaded?.draft.mode ?? "basic",
    requestedResolution: requestedResolution(w.frameSize),
    frameSize: { width: w.frameSize.width, height: w.frameSize.height },
    rois: [...w.rois],
    reference: w.reference,
    referenceComparison: w.comparison,
    brightnessRule: w.brightnessRule,
    alignment: w.alignment,
    calibration: w.calibration,
    manualMeasurements: [...w.manualMeasurements],
    hasAutoMeasurement: w.autoTools.some((t) => t.enabled),
    notes: w.projectNotes,
  };
}

export function projectSaveRequest(asNew: boolean, loaded: ProjectDocument | null, draft: ProjectDraft): ProjectSaveRequest {
  const copy = asNew || loaded === null;
  return { projectId: copy ? null : loaded.projectId, expectedRevision: copy ? null : loaded.revision, draft };
}

// A project's calibration decides whether results measured under the current one still hold.
export function projectCalibrationDiffers(project: ProjectDocument, w: DocumentWorkspace): boolean {
  return !sameCanonical(normalizedCalibration(project.draft.calibration ?? null), normalizedCalibration(w.calibration));
}
