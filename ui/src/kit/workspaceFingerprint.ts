// The workspace as one JSON text: an asynchronous answer that began under another text belongs to
// a setup that no longer exists. The recipe panel compares the same record with a loaded recipe.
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
import { defaultReportDefinition } from "./defaults";
import { type ReportDefinition } from "../gateway/libraryRecords";

// The calibration without its creation time: recalibrating to the same scale is no change.
export function normalizedCalibration(c: CalibrationInfo | null) {
  if (!c) return null;
  return {
    point1: c.point1,
    point2: c.point2,
    millimetersPerPixel: c.millimetersPerPixel,
    realDistanceMillimeters: c.realDistanceMillimeters,
    pixelDistance: c.pixelDistance,
    frameSize: c.frameSize,
  };
}

export interface RecipeTexts {
  name: string;
  description: string;
  notes: string;
}

export const emptyRecipeTexts: RecipeTexts = { name: "", description: "", notes: "" };

export interface WorkspaceSetup {
  recipeTexts: RecipeTexts;
  frameSize: Size | null;
  rois: NamedRoi[];
  reference: ReferenceAsset | null;
  comparison: ReferenceComparisonSettings;
  brightnessRule: BrightnessInspectionSettings;
  alignment: AlignmentSettings;
  calibration: CalibrationInfo | null;
  manualMeasurements: ManualMeasurementDefinition[];
  autoMeasurementTools: AutoMeasurementTool[];
  reportDefinition: ReportDefinition;
}

export function workspaceFingerprint(w: WorkspaceSetup): string {
  return JSON.stringify({
    name: w.recipeTexts.name,
    description: w.recipeTexts.description,
    notes: w.recipeTexts.notes,
    frameSize: w.frameSize,
    rois: w.rois,
    reference: w.reference,
    comparison: w.comparison,
    brightnessRule: w.brightnessRule,
    alignment: w.alignment,
    calibration: normalizedCalibration(w.calibration),
    manualMeasurements: w.manualMeasurements,
    autoMeasurementTools: w.autoMeasurementTools,
    reportDefinition: w.reportDefinition ?? defaultReportDefinition,
  });
}
