// What a recipe is made of and how its check texts read: the draft built from the workspace, the
// document sent for checks and runs, the save request and the operator's texts for the core's issues.
import type {
  RecipeDocument,
  RecipeDraft,
  RecipeSaveRequest,
  RecipeSummary,
  RecipeValidationIssue,
  ReportDefinition,
  WorkflowStepType,
} from "../gateway/libraryRecords";
import type { Size, SystemStatus } from "../gateway/records";
import { deferred, type DeferredMessage } from "../i18n/messages";
import type { DocumentWorkspace } from "../kit/unsavedChanges";

export const recipeNameLimit = 120;

const hasInspection = (w: DocumentWorkspace) => w.rois.length > 0 || w.reference !== null;
const hasMeasurement = (w: DocumentWorkspace) => w.manualMeasurements.length > 0 || w.autoTools.length > 0;

export function requestedResolution(size: Size): string {
  return `${size.width} x ${size.height}`;
}

export function recipeDraftFromWorkspace(w: DocumentWorkspace & { frameSize: Size }): RecipeDraft {
  const inspection = hasInspection(w);
  const measurement = hasMeasurement(w);
  const mode = inspection && measurement ? "mixed" : inspection ? "inspection" : measurement ? "measurement" : "draft";
  const workflowSteps: WorkflowStepType[] = ["capture"];
  if (inspection) workflowSteps.push("inspect");
  if (measurement) workflowSteps.push("measure");
  if (w.reportDefinition.enabled) workflowSteps.push("report");
  return {
    name: w.recipeName,
    mode,
    description: w.recipeDescription,
    notes: w.recipeNotes,
    workflowSteps,
    capture: {
      enabled: true,
      requestedResolution: requestedResolution(w.frameSize),
      frameSize: { width: w.frameSize.width, height: w.frameSize.height },
    },
    inspection: {
      enabled: inspection,
      rois: [...w.rois],
      reference: w.reference,
      comparison: w.comparison,
      brightnessRule: w.brightnessRule,
      alignment: w.alignment,
    },
    manualMeasurement: {
      enabled: w.manualMeasurements.length > 0,
      measurements: [...w.manualMeasurements],
      calibration: w.calibration,
    },
    autoMeasurement: { tools: [...w.autoTools], selectedToolId: w.selectedToolId },
    report: { ...w.reportDefinition },
  };
}

export function workspaceRecipeEnvelope(
  status: SystemStatus | null,
  w: DocumentWorkspace,
  loaded: RecipeDocument | null,
): RecipeDocument | null {
  if (!status || w.recipeName.trim() === "") return null;
  const draft = recipeDraftFromWorkspace({ ...w, frameSize: { width: status.frameWidth, height: status.frameHeight } });
  if (loaded) return { ...loaded, draft };
  return {
    schemaVersion: 1,
    recipeId: "workspace-draft",
    revision: 0,
    createdAtMs: 0,
    updatedAtMs: 0,
    softwareVersion: status.appVersion,
    draft,
  };
}

// A loaded recipe renamed and saved becomes a new recipe: the name is the base of its folder.
export function recipeSaveRequest(
  asNew: boolean,
  loaded: RecipeDocument | null,
  draft: RecipeDraft,
): { request: RecipeSaveRequest; creates: boolean } {
  const creates = loaded === null || asNew || draft.name.trim() !== loaded.draft.name.trim();
  return {
    creates,
    request: {
      recipeId: creates || !loaded ? null : loaded.recipeId,
      expectedRevision: creates || !loaded ? null : loaded.revision,
      draft,
    },
  };
}

export function frameSizeDiffers(a: Size, b: Size | null): boolean {
  return b === null || a.width !== b.width || a.height !== b.height;
}

export function reportDefinitionEnabled(enabled: boolean): ReportDefinition {
  return { enabled, includePdf: enabled, includeCsv: enabled, includeAnnotatedImage: enabled };
}

const automationRoles: Readonly<Record<string, string>> = {
  "inspection-automation": "INSPECTION",
  "auto-measurement-automation": "AUTO MEASURE",
  "mixed-automation": "MIXED AUTO",
  "manual-measurement-legacy": "MANUAL LEGACY",
};

export function automationRoleLabel(summary: Pick<RecipeSummary, "automationRole">): string {
  return automationRoles[summary.automationRole] ?? "NEEDS SETUP";
}

const toolTexts: Readonly<Record<string, string>> = {
  auto_tool_not_supported: "Auto Measurement tool '{tool}' uses Automatic Angle, which is not supported.",
  auto_search_roi_missing: "Auto Measurement tool '{tool}' has no enabled Search ROI.",
  auto_full_frame_not_supported: "Auto Measurement tool '{tool}' requests Full Frame search, which is not supported.",
  auto_direction_required: "Auto Measurement tool '{tool}' requires Horizontal or Vertical direction.",
  auto_search_roi_type_mismatch: "Auto Measurement tool '{tool}' Search ROI type does not match the tool.",
  auto_tolerance_missing: "Auto Measurement tool '{tool}' is set to Tolerance Check without enabled limits.",
  calibration_required_for_tolerance:
    "Tool '{tool}' can measure pixels, but millimeter tolerance will be Not evaluated without calibration.",
};

const frameMismatch = /^Current frame (\d+) × (\d+) differs from recipe capture (\d+) × (\d+)\.$/;
const calibrationQuality = /^Calibration quality is (\S+): (.*)$/s;
const autoCalibrationQuality = /^Auto Measurement tool '([^']*)' calibration quality is (\S+): (.*)$/s;
const namedTool = /[Tt]ool '([^']*)'/;

// The core writes its issues in English; the parts that vary are taken out so the rest can be
// looked up, and the quality word and reason are translated on their own.
export function translateValidationIssue(issue: Pick<RecipeValidationIssue, "code" | "message">): DeferredMessage {
  const { code, message } = issue;
  if (code === "capture_frame_mismatch") {
    const m = frameMismatch.exec(message);
    if (m) {
      return deferred("Current frame {currentWidth} × {currentHeight} differs from recipe capture {recipeWidth} × {recipeHeight}.", {
        currentWidth: Number(m[1]),
        currentHeight: Number(m[2]),
        recipeWidth: Number(m[3]),
        recipeHeight: Number(m[4]),
      });
    }
  }
  if (code === "calibration_quality_check") {
    const m = calibrationQuality.exec(message);
    if (m) {
      return deferred("Calibration quality is {quality}: {reason}", {
        quality: deferred(m[1].toUpperCase(), {}),
        reason: deferred(m[2], {}),
      });
    }
  }
  if (code === "auto_calibration_quality_check") {
    const m = autoCalibrationQuality.exec(message);
    if (m) {
      return deferred("Auto Measurement tool '{tool}' calibration quality is {quality}: {reason}", {
        tool: m[1],
        quality: deferred(m[2].toUpperCase(), {}),
        reason: deferred(m[3], {}),
      });
    }
  }
  const tool = namedTool.exec(message);
  if (tool && Object.prototype.hasOwnProperty.call(toolTexts, code)) return deferred(toolTexts[code], { tool: tool[1] });
  return message;
}
