// How the document tabs see the panels' setup and write a stored document back into it.
import type { ProjectDocument, RecipeDocument } from "../gateway/libraryRecords";
import type {
  AlignmentSettings,
  AutoMeasurementTool,
  BrightnessInspectionSettings,
  CalibrationInfo,
  ManualMeasurementDefinition,
  NamedRoi,
  ReferenceAsset,
  ReferenceComparisonSettings,
  SystemStatus,
} from "../gateway/records";
import { defaultBrightnessRule } from "../kit/defaults";
import type { DocumentWorkspace } from "../kit/unsavedChanges";
import type { ProjectState } from "../projects/projectState";
import type { RecipeState } from "../recipes/recipeState";

export interface ShellSetup {
  rois: NamedRoi[];
  reference: ReferenceAsset | null;
  comparison: ReferenceComparisonSettings;
  brightnessRule: BrightnessInspectionSettings;
  alignment: AlignmentSettings;
  calibration: CalibrationInfo | null;
  manualMeasurements: ManualMeasurementDefinition[];
  autoTools: AutoMeasurementTool[];
  selectedToolId: string | null;
}

export function documentWorkspace(s: ShellSetup, status: SystemStatus | null, r: RecipeState, p: ProjectState): DocumentWorkspace {
  return {
    recipeName: r.name,
    recipeDescription: r.description,
    recipeNotes: r.notes,
    projectName: p.name,
    projectNotes: p.notes,
    frameSize: status ? { width: status.frameWidth, height: status.frameHeight } : null,
    rois: s.rois,
    reference: s.reference,
    comparison: s.comparison,
    brightnessRule: s.brightnessRule,
    alignment: s.alignment,
    calibration: s.calibration,
    manualMeasurements: s.manualMeasurements,
    autoTools: s.autoTools,
    selectedToolId: s.selectedToolId,
    reportDefinition: r.reportDefinition,
  };
}

export const setupFromRecipe = (doc: RecipeDocument): Partial<ShellSetup> => ({
  rois: doc.draft.inspection.rois,
  reference: doc.draft.inspection.reference ?? null,
  comparison: doc.draft.inspection.comparison,
  brightnessRule: doc.draft.inspection.brightnessRule ?? defaultBrightnessRule,
  alignment: doc.draft.inspection.alignment,
  calibration: doc.draft.manualMeasurement.calibration ?? null,
  manualMeasurements: doc.draft.manualMeasurement.measurements,
  autoTools: doc.draft.autoMeasurement.tools,
  selectedToolId: doc.draft.autoMeasurement.selectedToolId ?? doc.draft.autoMeasurement.tools[0]?.id ?? null,
});

export const setupFromProject = (doc: ProjectDocument): Partial<ShellSetup> => ({
  rois: doc.draft.rois,
  reference: doc.draft.reference ?? null,
  comparison: doc.draft.referenceComparison,
  brightnessRule: doc.draft.brightnessRule ?? defaultBrightnessRule,
  alignment: doc.draft.alignment,
  calibration: doc.draft.calibration ?? null,
  manualMeasurements: doc.draft.manualMeasurements,
});
