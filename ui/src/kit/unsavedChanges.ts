// Whether the operator has set anything up that a replacing load would discard, and whether the
// recipe and the project differ from what is stored. Stored documents are compared in a canonical
// form: the core writes its own member order and drops absent optional members, so plain JSON
// texts would differ right after every save or load.
import type {
  AlignmentSettings,
  AutoMeasurementTool,
  BrightnessInspectionSettings,
  CalibrationInfo,
  ManualMeasurementDefinition,
  NamedRoi,
  ReferenceAsset,
  ReferenceComparisonSettings,
  Size,
} from "../gateway/records";
import type { ProjectDocument, RecipeDocument } from "../gateway/libraryRecords";
import { normalizedCalibration, workspaceFingerprint } from "./workspaceFingerprint";
import type { TabId } from "./defaults";
import { defaultAlignment, defaultBrightnessRule, defaultReferenceComparison, defaultReportDefinition } from "./defaults";
import { type ReportDefinition } from "../gateway/libraryRecords";

export interface SetupState {
  projectLoaded: boolean;
  recipeLoaded: boolean;
  rois: readonly NamedRoi[];
  reference: ReferenceAsset | null;
  calibration: CalibrationInfo | null;
  manualMeasurements: readonly ManualMeasurementDefinition[];
  comparison: ReferenceComparisonSettings;
  alignment: AlignmentSettings;
  brightnessRule: BrightnessInspectionSettings;
}

const differs = (a: unknown, b: unknown) => JSON.stringify(a) !== JSON.stringify(b);

export function setupTouched(s: SetupState): boolean {
  if (s.projectLoaded || s.recipeLoaded) return false;
  return (
    s.rois.length > 0 ||
    s.reference !== null ||
    s.calibration !== null ||
    s.manualMeasurements.length > 0 ||
    differs(s.comparison, defaultReferenceComparison) ||
    differs(s.alignment, defaultAlignment) ||
    differs(s.brightnessRule, defaultBrightnessRule)
  );
}

// Keys sorted at every level and null members dropped, so that null and absent compare equal.
export function canonicalJson(value: unknown): string {
  return JSON.stringify(canonicalValue(value));
}

function canonicalValue(value: unknown): unknown {
  if (Array.isArray(value)) return value.map((v) => (v === undefined ? null : canonicalValue(v)));
  if (value === null || typeof value !== "object") return value;
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value).sort()) {
    const member = (value as Record<string, unknown>)[key];
    if (member === null || member === undefined) continue;
    out[key] = canonicalValue(member);
  }
  return out;
}

export const sameCanonical = (a: unknown, b: unknown) => canonicalJson(a) === canonicalJson(b);

export interface DocumentWorkspace {
  recipeName: string;
  recipeDescription: string;
  recipeNotes: string;
  projectName: string;
  projectNotes: string;
  frameSize: Size | null;
  rois: readonly NamedRoi[];
  reference: ReferenceAsset | null;
  comparison: ReferenceComparisonSettings;
  brightnessRule: BrightnessInspectionSettings;
  alignment: AlignmentSettings;
  calibration: CalibrationInfo | null;
  manualMeasurements: readonly ManualMeasurementDefinition[];
  autoTools: readonly AutoMeasurementTool[];
  selectedToolId: string | null;
  reportDefinition: ReportDefinition;
}

// The fields the recipe is compared by, in the shape of the workspace fingerprint.
export function recipeComparedFields(w: DocumentWorkspace) {
  return {
    name: w.recipeName,
    description: w.recipeDescription,
    notes: w.recipeNotes,
    frameSize: w.frameSize,
    rois: w.rois,
    reference: w.reference,
    comparison: w.comparison,
    brightnessRule: w.brightnessRule,
    alignment: w.alignment,
    calibration: normalizedCalibration(w.calibration),
    manualMeasurements: w.manualMeasurements,
    autoMeasurementTools: w.autoTools,
    reportDefinition: w.reportDefinition,
  };
}

export function documentFingerprint(w: DocumentWorkspace): string {
  return workspaceFingerprint({
    recipeTexts: { name: w.recipeName, description: w.recipeDescription, notes: w.recipeNotes },
    frameSize: w.frameSize,
    rois: [...w.rois],
    reference: w.reference,
    comparison: w.comparison,
    brightnessRule: w.brightnessRule,
    alignment: w.alignment,
    calibration: w.calibration,
    manualMeasurements: [...w.manualMeasurements],
    autoMeasurementTools: [...w.autoTools],
    reportDefinition: w.reportDefinition,
  });
}

export function recipeDocumentFields(recipe: RecipeDocument) {
  const d = recipe.draft;
  return {
    name: d.name,
    description: d.description,
    notes: d.notes,
    frameSize: d.capture.frameSize,
    rois: d.inspection.rois,
    reference: d.inspection.reference ?? null,
    comparison: d.inspection.comparison,
    brightnessRule: d.inspection.brightnessRule ?? defaultBrightnessRule,
    alignment: d.inspection.alignment,
    calibration: normalizedCalibration(d.manualMeasurement.calibration ?? null),
    manualMeasurements: d.manualMeasurement.measurements,
    autoMeasurementTools: d.autoMeasurement.tools,
    reportDefinition: d.report,
  };
}

export function recipeDirty(w: DocumentWorkspace, loaded: RecipeDocument | null): boolean {
  return loaded !== null && !sameCanonical(recipeComparedFields(w), recipeDocumentFields(loaded));
}

export function projectComparedFields(w: DocumentWorkspace) {
  return {
    name: w.projectName,
    notes: w.projectNotes,
    frameSize: w.frameSize,
    rois: w.rois,
    reference: w.reference,
    comparison: w.comparison,
    alignment: w.alignment,
    calibration: normalizedCalibration(w.calibration),
    manualMeasurements: w.manualMeasurements,
    brightnessRule: w.brightnessRule,
  };
}

export function projectDocumentFields(project: ProjectDocument) {
  const d = project.draft;
  return {
    name: d.name,
    notes: d.notes,
    frameSize: d.frameSize,
    rois: d.rois,
    reference: d.reference ?? null,
    comparison: d.referenceComparison,
    alignment: d.alignment,
    calibration: normalizedCalibration(d.calibration ?? null),
    manualMeasurements: d.manualMeasurements,
    brightnessRule: d.brightnessRule ?? defaultBrightnessRule,
  };
}

export function projectDirty(w: DocumentWorkspace, loaded: ProjectDocument | null): boolean {
  return loaded !== null && !sameCanonical(projectComparedFields(w), projectDocumentFields(loaded));
}

const blank = (text: string) => text.trim() === "";

function touched(w: DocumentWorkspace, recipe: RecipeDocument | null, project: ProjectDocument | null) {
  return setupTouched({
    projectLoaded: project !== null,
    recipeLoaded: recipe !== null,
    rois: w.rois,
    reference: w.reference,
    calibration: w.calibration,
    manualMeasurements: w.manualMeasurements,
    comparison: w.comparison,
    alignment: w.alignment,
    brightnessRule: w.brightnessRule,
  });
}

export function projectUnsaved(w: DocumentWorkspace, recipe: RecipeDocument | null, project: ProjectDocument | null): boolean {
  if (project) return projectDirty(w, project);
  return !blank(w.projectName) || !blank(w.projectNotes) || touched(w, recipe, project);
}

export function recipeUnsaved(w: DocumentWorkspace, recipe: RecipeDocument | null): boolean {
  if (recipe) return recipeDirty(w, recipe);
  return (
    !blank(w.recipeName) ||
    !blank(w.recipeDescription) ||
    !blank(w.recipeNotes) ||
    w.autoTools.length > 0 ||
    differs(w.reportDefinition, defaultReportDefinition)
  );
}

export type ReplaceGuardStep = { kind: "run" } | { kind: "ask" };

export function replaceGuardStep(unsaved: { project: boolean; recipe: boolean }): ReplaceGuardStep {
  return unsaved.project || unsaved.recipe ? { kind: "ask" } : { kind: "run" };
}

export const bothUnsavedMessage = "Both Project and Recipe have unsaved changes. Save each one before replacing the setup.";

// "Go to Save" leads to the document that needs saving; with both unsaved the tab in view wins
// when it is the project tab, and its message says that each must be saved.
export function goToSaveTarget(
  unsaved: { project: boolean; recipe: boolean },
  activeTab: TabId,
): { tab: "project" | "recipe"; message: string | null } {
  const tab = unsaved.project && (!unsaved.recipe || activeTab === "project") ? "project" : "recipe";
  return { tab, message: unsaved.project && unsaved.recipe ? bothUnsavedMessage : null };
}
