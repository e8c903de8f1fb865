import { describe, expect, it } from "vitest";
import { calibration, referenceAsset } from "../testing/records";
import { sourceOperationBusy } from "./busyFlags";
import { defaultAlignment, defaultBrightnessRule, defaultReferenceComparison, defaultReportDefinition } from "../kit/defaults";
import { readNumberEntry } from "../kit/NumberField";
import { roi as storedRoi, storedProject, storedRecipe } from "../testing/libraryRecords";
import {
  interactionModeFor,
  shownConfiguration,
  shownDescription,
  shownHint,
  shownLayerCounts,
  shownLayers,
  visibleLayers,
  type StageInputs,
  type WorkspaceLayers,
} from "./stageView";
import { setupTouched, type SetupState } from "../kit/unsavedChanges";
import { allTabs, type TabId } from "../kit/defaults";
import { showMessage } from "../i18n/messages";
import { workspaceTitle } from "./workspaceView";
import { emptyRecipeTexts, normalizedCalibration, workspaceFingerprint, type WorkspaceSetup } from "../kit/workspaceFingerprint";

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

describe("the configuration shown on the recipe and project tabs", () => {
  const current = { width: 1280, height: 720 };
  const workspace: WorkspaceLayers = {
    frameSize: current,
    rois: [storedRoi("w1"), storedRoi("w2")],
    calibration: calibration(),
    measurements: [],
    autoTools: [{ id: "t1", searchRoi: { x: 1, y: 1, width: 9, height: 9 } } as never, { id: "t2", searchRoi: null } as never],
  };
  const boxes = { inspection: true, calibration: true, manualMeasurement: true, autoMeasurement: true };
  const none = { preview: null, loaded: null };
  const smallRecipe = storedRecipe({ width: 640, rois: [storedRoi("s1")] });
  const mismatch = (configuration: string) => ({
    source:
      "Read-only · saved {configuration} uses {savedWidth} × {savedHeight}; spatial layers are hidden because the current source is {currentWidth} × {currentHeight}",
    values: { configuration: { source: configuration, values: {} }, savedWidth: 640, savedHeight: 480, currentWidth: 1280, currentHeight: 720 },
  });
  it.each([
    ["the workspace draft on the recipe tab", "recipe", null, none, false, [2, 1, 0, 1], "Read-only · toggle layers to verify the current Recipe setup", null],
    ["an edited loaded recipe", "recipe", null, none, true, [2, 1, 0, 1], "Read-only · current Recipe draft has unsaved changes", null],
    ["a recipe kept for preview at another size", "recipe", smallRecipe, none, false, [1, 0, 0, 0], mismatch("Recipe"), mismatch("Recipe")],
    ["the workspace on the project tab, without its tools", "project", null, none, false, [2, 1, 0, 0], "Read-only · current Project draft; Auto Search ROI geometry is stored in Recipes", null],
    ["the loaded project's stored fields", "project", null, { preview: null, loaded: storedProject() }, false, [1, 0, 0, 0], "Read-only · saved Project fields; Auto Search ROI geometry is stored in Recipes", null],
    ["a project kept for preview at another size", "project", null, { preview: storedProject({ width: 640 }), loaded: storedProject() }, false, [1, 0, 0, 0], mismatch("Project"), mismatch("Project")],
  ] as const)("%s", (_, tab, recipePreview, project, unsaved, counts, description, hint) => {
    const shown = shownConfiguration(tab, workspace, recipePreview, project)!;
    expect(Object.values(shownLayerCounts(shown))).toEqual(counts);
    expect(shownDescription(shown, current, unsaved)).toEqual(description);
    expect(shownHint(shown, current)).toEqual(hint ?? "Read-only configuration preview · use the layer controls below");
    const drawn = Object.values(shownLayers(shown, current, boxes));
    if (hint) expect(drawn).toEqual([false, false, false, false]);
    else expect(drawn).toEqual([true, true, true, tab === "recipe"]);
  });

  it("is none on the working tabs, which draw the workspace", () => {
    expect(shownConfiguration("inspect", workspace, smallRecipe, none)).toBeNull();
  });
});

describe("the workspace title", () => {
  const tab = (id: TabId) => allTabs.find((t) => t.id === id)!;
  const none = { recipeName: null, projectName: null };
  const both = { recipeName: "Bracket A — line 3", projectName: "Line 3 brackets" };
  it.each([
    ["the recipe tab names the loaded recipe", "recipe", false, both, "Bracket A — line 3", "Bracket A — line 3"],
    ["the recipe tab without one", "recipe", false, { ...both, recipeName: null }, "Recipe Setup", "配方设置"],
    ["the recipe tab with a blank name", "recipe", false, { ...both, recipeName: "  " }, "Recipe Setup", "配方设置"],
    ["the project tab names the loaded project", "project", false, both, "Line 3 brackets", "Line 3 brackets"],
    ["the project tab without one", "project", false, { ...both, projectName: null }, "Project Workspace", "项目工作区"],
    ["the run tab names the loaded recipe", "workflow", false, both, "Bracket A — line 3", "Bracket A — line 3"],
    ["the run tab without one", "workflow", false, none, "Run Station", "运行工位"],
    // Names that are catalogue keys or hold a placeholder are still shown as typed.
    ["a recipe named as a catalogue text", "workflow", false, { ...none, recipeName: "Run Station" }, "Run Station", "Run Station"],
    ["a project named with braces", "project", false, { ...none, projectName: "Line {count}" }, "Line {count}", "Line {count}"],
    ["the camera tab keeps its own", "camera", true, both, "Camera Setup", "相机设置"],
    ["the inspect tab on the native camera", "inspect", true, both, "Camera Preview", "相机预览"],
    ["the inspect tab on the synthetic source", "inspect", false, both, "Surface Difference", "表面差异"],
  ] as const)("%s", (_, id, usingCamera, loaded, english, chinese) => {
    const title = workspaceTitle(tab(id), usingCamera, loaded);
    expect([showMessage("en", title), showMessage("zh-CN", title)]).toEqual([english, chinese]);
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
