import { describe, expect, it } from "vitest";
import { calibration, referenceAsset } from "../testing/records";
import { sourceOperationBusy } from "./busyFlags";
import { defaultAlignment, defaultBrightnessRule, defaultReferenceComparison, defaultReportDefinition } from "./defaults";
import { readNumberEntry } from "./NumberField";
import { interactionModeFor, visibleLayers, type StageInputs } from "./stageView";
import { setupTouched, type SetupState } from "./unsavedChanges";
import { emptyRecipeTexts, normalizedCalibration, workspaceFingerprint, type WorkspaceSetup } from "./workspaceFingerprint";

const untouched: SetupState = {
  projectLoaded: false,
  recipeLoaded: false,
  rois: [],
  reference: null,
  calibration: null,
  manualMeasurements: [],
  comparison: defaultReferenceComparison,
  alignment: defaultAlignment,
  brightnessRule: defaultBrightnessRule,
};
const roi = { id: "roi-1", name: "Inspection ROI 1", rect: { x: 0, y: 0, width: 10, height: 10 }, isAlignmentRoi: false };

describe("setup touched", () => {
  it.each([
    ["nothing set", {}, false],
    ["an ROI", { rois: [roi] }, true],
    ["a reference", { reference: referenceAsset() }, true],
    ["a calibration", { calibration: calibration() }, true],
    ["a changed threshold", { comparison: { ...defaultReferenceComparison, differenceThresholdPercent: 6 } }, true],
    ["alignment switched on", { alignment: { ...defaultAlignment, enabled: true } }, true],
    ["a changed brightness rule", { brightnessRule: { ...defaultBrightnessRule, maximumBrightness: 200 } }, true],
    ["ROIs of a loaded project", { rois: [roi], projectLoaded: true }, false],
    ["ROIs of a loaded recipe", { rois: [roi], recipeLoaded: true }, false],
  ])("with %s: %s", (_, changes, touched) => {
    expect(setupTouched({ ...untouched, ...changes })).toBe(touched);
  });
});

describe("the workspace fingerprint", () => {
  const setup: WorkspaceSetup = {
    recipeTexts: emptyRecipeTexts,
    frameSize: { width: 1280, height: 720 },
    rois: [roi],
    reference: null,
    comparison: defaultReferenceComparison,
    brightnessRule: defaultBrightnessRule,
    alignment: defaultAlignment,
    calibration: calibration(),
    manualMeasurements: [],
    autoMeasurementTools: [],
    reportDefinition: defaultReportDefinition,
  };
  it("ignores when the calibration was made, and sees every setup change", () => {
    const base = workspaceFingerprint(setup);
    expect(workspaceFingerprint({ ...setup, calibration: { ...calibration(), createdAtMs: 99 } })).toBe(base);
    expect(workspaceFingerprint({ ...setup, rois: [{ ...roi, rect: { ...roi.rect, x: 1 } }] })).not.toBe(base);
    expect(workspaceFingerprint({ ...setup, frameSize: null })).not.toBe(base);
    expect(normalizedCalibration(null)).toBeNull();
  });
});

describe("the stage's interaction mode", () => {
  const base: StageInputs = { activeTab: "inspect", activeBatch: false, addingRoi: false, autoDrawing: false, rectangleTool: false };
  it.each([
    [{ activeTab: "camera" }, "view"],
    [{ activeTab: "workflow" }, "none"],
    [{ activeTab: "recipe" }, "view"],
    [{}, "roi"],
    [{ addingRoi: true }, "roi-add"],
    [{ activeTab: "measure" }, "point"],
    [{ activeTab: "measure", rectangleTool: true }, "rectangle"],
    [{ activeTab: "autoMeasure" }, "view"],
    [{ activeTab: "autoMeasure", autoDrawing: true }, "rectangle"],
    [{ activeTab: "measure", activeBatch: true }, "view"],
  ] as const)("with %j is %s", (changes, mode) => {
    expect(interactionModeFor({ ...base, ...changes })).toBe(mode);
  });

  it("draws every layer on the working tabs, none on the camera tab, the boxes on the previews", () => {
    const boxes = { inspection: false, calibration: true, manualMeasurement: false, autoMeasurement: true };
    expect(Object.values(visibleLayers("measure", boxes))).toEqual([true, true, true, true]);
    expect(Object.values(visibleLayers("camera", boxes))).toEqual([false, false, false, false]);
    expect(visibleLayers("recipe", boxes)).toEqual(boxes);
    expect(visibleLayers("project", boxes).autoMeasurement).toBe(false);
  });
});

describe("number entries", () => {
  it.each([
    ["150", false, 150],
    ["", false, 0],
    ["  ", false, 0],
    ["", true, null],
    ["-2.5", true, -2.5],
  ])("%j (empty allowed: %s) reads as %s", (text, allowEmpty, value) => {
    expect(readNumberEntry(text, allowEmpty)).toBe(value);
  });
});

describe("source operations busy", () => {
  const idle = { inspectionBusy: false, manualBusy: false, autoBusy: false, workflowBusy: false, batchBusy: false, libraryBusy: false, controlBeingApplied: false };
  it.each(Object.keys(idle))("counts %s", (flag) => {
    expect(sourceOperationBusy({ ...idle, [flag]: true })).toBe(true);
  });
  it("is idle when nothing runs", () => {
    expect(sourceOperationBusy(idle)).toBe(false);
  });
});
