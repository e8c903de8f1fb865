// Small documents in the form the core writes them, for the library and run tests.
import type { ProjectDocument, RecipeDocument } from "../gateway/libraryRecords";
import { defaultAlignment, defaultBrightnessRule, defaultReferenceComparison, defaultReportDefinition } from "../kit/defaults";
import type { DocumentWorkspace } from "../kit/unsavedChanges";

export const roi = (id: string, x = 100) => ({ id, name: `ROI ${id}`, rect: { x, y: 100, width: 80, height: 60 }, isAlignmentRoi: false });

export function emptyWorkspace(overrides: Partial<DocumentWorkspace> = {}): DocumentWorkspace {
  return {
    recipeName: "",
    recipeDescription: "",
    recipeNotes: "",
    projectName: "",
    projectNotes: "",
    frameSize: { width: 1280, height: 720 },
    rois: [],
    reference: null,
    comparison: { ...defaultReferenceComparison },
    brightnessRule: { ...defaultBrightnessRule },
    alignment: { ...defaultAlignment },
    calibration: null,
    manualMeasurements: [],
    autoTools: [],
    selectedToolId: null,
    reportDefinition: { ...defaultReportDefinition },
    ...overrides,
  };
}

// The core's own form: its member order, absent optional members left out.
export function storedRecipe(
  overrides: { recipeId?: string; revision?: number; name?: string; mode?: string; width?: number; rois?: ReturnType<typeof roi>[] } = {},
): RecipeDocument {
  const width = overrides.width ?? 1280;
  const height = width === 1280 ? 720 : 480;
  return {
    schemaVersion: 1,
    recipeId: overrides.recipeId ?? "line-a",
    revision: overrides.revision ?? 1,
    createdAtMs: 1,
    updatedAtMs: 2,
    softwareVersion: "1.0.4",
    draft: {
      workflowSteps: ["capture", "inspect", "report"],
      name: overrides.name ?? "Line A",
      mode: overrides.mode ?? "inspection",
      description: "",
      notes: "",
      capture: { frameSize: { height, width }, enabled: true, requestedResolution: `${width} x ${height}` },
      inspection: {
        enabled: true,
        rois: overrides.rois ?? [roi("r1")],
        comparison: { ...defaultReferenceComparison },
        alignment: { ...defaultAlignment },
      },
      manualMeasurement: { enabled: false, measurements: [] },
      autoMeasurement: { tools: [] },
      report: { ...defaultReportDefinition },
    },
  };
}

export function storedProject(overrides: { projectId?: string; revision?: number; name?: string; width?: number } = {}): ProjectDocument {
  const width = overrides.width ?? 1280;
  const height = width === 1280 ? 720 : 480;
  return {
    schemaVersion: 1,
    projectId: overrides.projectId ?? "bench-1",
    revision: overrides.revision ?? 1,
    createdAtMs: 1,
    updatedAtMs: 2,
    draft: {
      name: overrides.name ?? "Bench 1",
      notes: "",
      mode: "inspection",
      frameSize: { width, height },
      rois: [roi("r1")],
      referenceComparison: { ...defaultReferenceComparison },
      alignment: { ...defaultAlignment },
      manualMeasurements: [],
      hasAutoMeasurement: false,
    },
  };
}
