// Whether the operator has set anything up that a replacing load would discard, before any recipe
// or project is loaded: compared by value, as JSON text, with the defaults of the root state.
import type {
  AlignmentSettings,
  BrightnessInspectionSettings,
  CalibrationInfo,
  ManualMeasurementDefinition,
  NamedRoi,
  ReferenceAsset,
  ReferenceComparisonSettings,
} from "../gateway/records";
import { defaultAlignment, defaultBrightnessRule, defaultReferenceComparison } from "./defaults";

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
