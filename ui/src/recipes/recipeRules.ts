// What a recipe is made of: the draft built from the workspace, the document sent for checks and
// runs, the save request, the report outputs, the automation role's label and which library
// entries can be loaded.
import type {
  RecipeDocument,
  RecipeDraft,
  RecipeSaveRequest,
  RecipeSummary,
  ReportDefinition,
  WorkflowStepType,
} from "../gateway/libraryRecords";
import type { Size, SystemStatus } from "../gateway/records";
import type { DocumentWorkspace } from "../kit/unsavedChanges";
import { requestedResolution } from "../kit/recipeFacts";

const hasInspection = (w: DocumentWorkspace) => w.rois.length > 0 || w.reference !== null;
const hasMeasurement = (w: DocumentWorkspace) => w.manualMeasurements.length > 0 || w.autoTools.length > 0;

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

// A library entry cannot be loaded while the tab is busy or when it cannot be read. While a
// Batch is active only its own recipe can: the run that a crash left pending is recovered with
// the recipe it ran, which the page may not hold any more (a reload, a restart).
export function libraryEntryDisabled(
  entry: Pick<RecipeSummary, "recipeId" | "unreadable">,
  busy: boolean,
  activeBatch: { recipeId: string } | null,
): boolean {
  return busy || entry.unreadable || (activeBatch !== null && activeBatch.recipeId !== entry.recipeId);
}
