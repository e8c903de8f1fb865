// Default records of the root state and the tab table of the rail and workspace heading.
import type { ReportDefinition } from "../gateway/libraryRecords";
import type { AlignmentSettings, BrightnessInspectionSettings, ReferenceComparisonSettings } from "../gateway/records";

export const defaultReferenceComparison: ReferenceComparisonSettings = {
  differenceThresholdPercent: 5,
  pixelThreshold: 30,
  noiseReductionEnabled: true,
};
export const defaultAlignment: AlignmentSettings = {
  enabled: false,
  alignmentRoiId: null,
  maximumSearchRangePixels: 150,
  minimumScore: 0.7,
  localRefinementEnabled: true,
  localSearchRangePixels: 10,
  minimumLocalMatchScore: 0.65,
};
export const defaultBrightnessRule: BrightnessInspectionSettings = {
  minimumBrightness: 40,
  maximumBrightness: 220,
  maximumAffectedPercent: 5,
};
export const defaultReportDefinition: ReportDefinition = {
  enabled: true,
  includePdf: true,
  includeCsv: true,
  includeAnnotatedImage: true,
};
export interface LayerVisibility {
  inspection: boolean;
  calibration: boolean;
  manualMeasurement: boolean;
  autoMeasurement: boolean;
}
export const defaultLayerVisibility: LayerVisibility = {
  inspection: true,
  calibration: true,
  manualMeasurement: true,
  autoMeasurement: true,
};

export type TabId = "camera" | "inspect" | "measure" | "autoMeasure" | "recipe" | "project" | "workflow";

export interface TabInfo {
  id: TabId;
  rail: string;
  label: string;
  subLabel: string;
  accessibleName: string;
  eyebrow: string;
  title: string;
}

export const setupTabs: readonly TabInfo[] = [
  { id: "camera", rail: "01", label: "Camera", subLabel: "Connect & control", accessibleName: "Camera workspace", eyebrow: "CAMERA / LIVE INPUT", title: "Camera Setup" },
  { id: "inspect", rail: "02", label: "Inspect", subLabel: "Live ROI", accessibleName: "Inspect workspace", eyebrow: "LIVE INSPECTION / STATION 01", title: "Surface Difference" },
  { id: "measure", rail: "03", label: "Measure", subLabel: "Manual tools", accessibleName: "Measure workspace", eyebrow: "MANUAL MEASUREMENT / STATION 01", title: "Calibrated Measurement" },
  { id: "autoMeasure", rail: "04", label: "Auto Measure", subLabel: "Recipe tools", accessibleName: "Auto Measure workspace", eyebrow: "AUTOMATIC MEASUREMENT / CURRENT FRAME", title: "Automatic Measurement" },
  { id: "recipe", rail: "05", label: "Recipe", subLabel: "Reusable setup", accessibleName: "Recipe workspace", eyebrow: "RECIPE / SETUP DRAFT", title: "Recipe Setup" },
  { id: "project", rail: "06", label: "Project", subLabel: "Workspace files", accessibleName: "Project workspace", eyebrow: "PROJECT / WORKSPACE", title: "Project Workspace" },
];
export const runTab: TabInfo = {
  id: "workflow",
  rail: "▶",
  label: "Run",
  subLabel: "Operator station",
  accessibleName: "Run workspace",
  eyebrow: "RUN / OPERATOR STATION",
  title: "Run Station",
};
export const allTabs: readonly TabInfo[] = [...setupTabs, runTab];
