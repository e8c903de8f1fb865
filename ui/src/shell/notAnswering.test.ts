// While the program behind the page does not answer, every view agrees: no state reads as live or
// ready, the stage shows no capture figure, and no control that starts work in the core can be
// pressed. Each view is drawn with the program answering (and then shows what it would claim) and
// not answering (and then claims none of it), as the shell feeds it its one `coreAnswering`.
import { createElement, type ReactElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { beforeAll, describe, expect, it } from "vitest";
import { attachSearchRoi, createAutoTool } from "../auto/autoTools";
import { CameraDashboard } from "./CameraDashboard";
import type { InspectionState } from "../inspection/inspectionState";
import { InspectionDashboard } from "../inspection/InspectionDashboard";
import { LocaleProvider } from "../i18n/LocaleProvider";
import { defaultLayerVisibility, type TabId } from "../kit/defaults";
import { WorkflowStatusSection } from "../kit/WorkflowStatusSection";
import { MeasurementDashboard } from "../measurement/MeasurementDashboard";
import { MeasurementPanel } from "../measurement/MeasurementPanel";
import type { ManualActions } from "../measurement/measurementActions";
import { initialManualState } from "../measurement/measurementState";
import { initialProjectState } from "../projects/projectState";
import { RunStation } from "../run/RunStation";
import type { RunActions } from "../run/runActions";
import { initialRunState, type RunState } from "../run/runState";
import { InspectionCanvas } from "../stage/InspectionCanvas";
import { initialAutoState } from "../auto/autoState";
import { initialInspectionState } from "../inspection/inspectionState";
import { storedRecipe } from "../testing/libraryRecords";
import { referenceAsset } from "../testing/records";
import { shownTexts } from "../testing/shownTexts";
import { previewNow } from "./busyFlags";
import { DocumentDashboards } from "./DocumentDashboards";
import { StageFooter } from "./StageFooter";
import type { WorkspaceDocuments } from "./workspaceDocuments";
import { workspaceView } from "./workspaceView";

beforeAll(() => {
  const storage = { getItem: () => "en", setItem: () => {} };
  Object.assign(globalThis, { window: { localStorage: storage, devicePixelRatio: 1 } });
});

const frameSize = { width: 1280, height: 720 };
const none = <T>() => ({}) as T;
const drawn = (view: ReactElement) => renderToStaticMarkup(createElement(LocaleProvider, null, view));
const recipe = storedRecipe({ name: "Bearing line" });

// A setup that is ready to run on every tab: ROIs, alignment and a reference, a tool with its
// Search ROI not saved yet.
const inspection: InspectionState = {
  ...initialInspectionState,
  rois: recipe.draft.inspection.rois,
  selectedRoiId: recipe.draft.inspection.rois[0].id,
  alignment: { ...initialInspectionState.alignment, enabled: true, alignmentRoiId: recipe.draft.inspection.rois[0].id },
  reference: referenceAsset(),
};
const tool = attachSearchRoi(createAutoTool("width", []), { x: 10, y: 10, width: 100, height: 80 }, 1);
const auto = { ...initialAutoState, tools: [tool], selectedToolId: tool.id };
const documents = {
  recipe: { loaded: recipe, preview: null },
  project: initialProjectState,
  run: initialRunState,
  unsaved: { recipe: true, project: false },
  activeBatch: null,
} as unknown as WorkspaceDocuments;

function boards(tab: TabId, answering: boolean): ReactElement {
  const view = workspaceView({
    activeTab: tab,
    frameSize,
    inspection,
    manual: initialManualState,
    auto,
    documents,
    layerVisibility: defaultLayerVisibility,
    previewRunning: true,
    coreAnswering: answering,
  });
  const i = view.inspectionModel;
  const m = view.measurementModel;
  return createElement(
    "div",
    null,
    tab === "inspect"
      ? [
          createElement(WorkflowStatusSection, { key: "s", title: "INSPECTION WORKFLOW", state: i.state, workflowLabel: i.workflowLabel, busy: false, steps: i.steps }),
          createElement(InspectionDashboard, { key: "b", model: i }),
        ]
      : [
          createElement(WorkflowStatusSection, { key: "s", title: "MEASUREMENT WORKFLOW", state: m.state, workflowLabel: m.workflowLabel, busy: false, steps: m.workflowSteps }),
          createElement(MeasurementDashboard, { key: "b", model: m }),
        ],
  );
}

const runState: RunState = {
  ...initialRunState,
  overview: {
    readiness: { status: "ready", summary: "Setup is ready to run.", nextAction: "Run Workflow" },
    validation: { severity: "passed", issues: [], summaryLines: [] },
    tree: { roots: [] },
  },
  batchRecoveryNeeded: true,
};

function station(answering: boolean, batch: "none" | "active"): ReactElement {
  const { currentFrameReady } = previewNow(true, true, answering);
  const activeBatch = {
    batchId: "batch-1",
    recipeId: recipe.recipeId,
    recipeName: "Bearing line",
    status: "active",
    totalCount: 0,
    passCount: 0,
    failCount: 0,
    warningCount: 0,
    errorCount: 0,
    passRate: 0,
    autoMeasurementSummary: { okCount: 0, ngCount: 0, okRate: null },
    exports: [],
    runItems: [],
  };
  return createElement(RunStation, {
    state: { ...runState, batchWorkspace: batch === "active" ? ({ activeBatch, lastBatch: null, recentBatches: [] } as never) : null },
    actions: none<RunActions>(),
    loadedRecipe: recipe,
    recipeUnsaved: false,
    stale: false,
    currentFrameReady,
    coreAnswering: answering,
    libraryBusy: false,
    manualResults: [],
  });
}

// As the shell feeds it: the preview runs (the pull goes on asking); the stage reads the answering.
function stage(answering: boolean): ReactElement {
  return createElement(InspectionCanvas, {
    frameSize,
    running: true,
    frameAvailable: true,
    coreAnswering: answering,
    targetFps: 30,
    frameGeneration: 0,
    isFrameGenerationCurrent: () => true,
    pullGeneration: 0,
    isPullGenerationCurrent: () => true,
    captureFps: 29.5,
    rois: null,
    selectedRoiId: null,
    roiResults: null,
    interactionMode: "view",
    calibration: null,
    measurements: null,
    measurementResults: null,
    pendingMeasurementPoints: null,
    autoMeasurementTools: null,
    autoMeasurementResults: null,
    autoMeasurementEdgePreview: null,
    selectedAutoMeasurementToolId: null,
    resultStatus: null,
    interactionHint: null,
    getFrame: () => new Promise<never>(() => {}),
    onFrame: () => {},
    onError: () => {},
  });
}

const cameraStatus = { lifecycle: "running", activeCamera: null, measuredFps: 29.5 } as never;
const systemStatus = { appVersion: "1.0.4", frameSource: "native-camera", frameWidth: 1280, frameHeight: 720, targetFps: 30 };

// Each view, and what it shows while the program answers, which it must no longer claim then.
const views: [string, (answering: boolean) => ReactElement, RegExp][] = [
  ["the inspection board and its workflow", (a) => boards("inspect", a), /\bREADY\b/],
  ["the manual measurement board and its workflow", (a) => boards("measure", a), /\bLIVE\b/],
  ["the manual board's preview", (a) => boards("measure", a), /\bLIVE PREVIEW\b/],
  ["the auto measurement board and its workflow", (a) => boards("autoMeasure", a), /\bREADY\b/],
  // A step that is ready to run: the alignment, the auto tab's Save Recipe.
  ["the inspection workflow's steps", (a) => boards("inspect", a), /^Alignment: READY$/m],
  ["the auto workflow's steps", (a) => boards("autoMeasure", a), /^Save Recipe: READY$/m],
  [
    "the measurement panel's preview",
    (a) => createElement(MeasurementPanel, { state: initialManualState, actions: none<ManualActions>(), busy: false, previewRunning: previewNow(true, true, a).live, coreAnswering: a, frameSize }),
    /\bLIVE\b/,
  ],
  ["the stage footer of the camera tab", (a) => createElement(StageFooter, { activeTab: "camera", interactionMode: "view", previewRunning: true, coreAnswering: a, frameCounter: 7 }), /\bLIVE\b/],
  ["the stage footer of the measure tab", (a) => createElement(StageFooter, { activeTab: "measure", interactionMode: "point", previewRunning: true, coreAnswering: a, frameCounter: 7 }), /\bLIVE\b/],
  ["the stage footer of the auto tab", (a) => createElement(StageFooter, { activeTab: "autoMeasure", interactionMode: "rectangle", previewRunning: true, coreAnswering: a, frameCounter: 7 }), /\bLIVE\b/],
  ["the stage's badge", stage, /\bLIVE\b/],
  ["the stage's readout", stage, /\d capture · /],
  ["the run station's readiness", (a) => station(a, "none"), /\bREADY\b/],
  ["the run card", (a) => createElement(DocumentDashboards, { activeTab: "workflow", documents, roiCount: 1, autoToolCount: 1, measurementCount: 0, coreAnswering: a }), /\bREADY\b/],
  ["the recipe card", (a) => createElement(DocumentDashboards, { activeTab: "recipe", documents, roiCount: 1, autoToolCount: 1, measurementCount: 0, coreAnswering: a }), /\bUNSAVED\b/],
  ["the project card", (a) => createElement(DocumentDashboards, { activeTab: "project", documents, roiCount: 1, autoToolCount: 1, measurementCount: 0, coreAnswering: a }), /\bDRAFT\b/],
  [
    "the camera card",
    (a) => createElement(CameraDashboard, { usingCamera: true, frameSourceName: "Bench camera", systemStatus, cameraStatus, coreAnswering: a }),
    /\bCONNECTED\b|29\.5 FPS/,
  ],
];

// The buttons that start work in the core, by the names they show.
const startsWork = /^(Run |Run$|Start batch|End batch|Recover pending run|Reconcile unresolved outcome|Measure from coordinates)/;
const enabledWorkButtons = (markup: string) =>
  [...markup.matchAll(/<button([^>]*)>(.*?)<\/button>/g)]
    .filter(([, attributes]) => !/\sdisabled=""/.test(attributes))
    .map(([, , inner]) => shownTexts(inner).join(" "))
    .filter((name) => startsWork.test(name));

describe("while the program behind the page does not answer", () => {
  it.each(views)("%s claims nothing of what it showed", (_what, view, claim) => {
    const answering = shownTexts(drawn(view(true))).join("\n");
    expect(answering).toMatch(claim);
    const stopped = shownTexts(drawn(view(false)));
    expect(stopped.filter((text) => claim.test(text))).toEqual([]);
    expect(stopped.filter((text) => /\bLIVE( PREVIEW)?\b|\bREADY\b/.test(text))).toEqual([]);
  });

  it.each([
    ["the run station", (a: boolean) => station(a, "none"), ["Run current recipe", "Start batch", "Recover pending run"]],
    ["the run station during a Batch", (a: boolean) => station(a, "active"), ["Run current recipe", "End batch", "Recover pending run"]],
    [
      "the measurement panel",
      (a: boolean) => createElement(MeasurementPanel, { state: initialManualState, actions: none<ManualActions>(), busy: false, previewRunning: previewNow(true, true, a).live, coreAnswering: a, frameSize }),
      ["Measure from coordinates"],
    ],
  ])("%s starts no work", (_what, view, enabled) => {
    expect(enabledWorkButtons(drawn(view(true)))).toEqual(enabled);
    expect(enabledWorkButtons(drawn(view(false)))).toEqual([]);
  });
});
