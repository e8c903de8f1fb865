// Every panel rendered in 简体中文 through the states of an operator's day: no text the catalogue
// translates may be shown in English, whether the page wrote it or the core sent it.
import { createElement, type ReactElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { beforeAll, describe, expect, it } from "vitest";
import { AutoMeasurementPanel } from "../auto/AutoMeasurementPanel";
import type { AutoActions } from "../auto/autoActions";
import { attachSearchRoi, createAutoTool } from "../auto/autoTools";
import { CameraPanel } from "../camera/CameraPanel";
import type { CameraActions } from "../camera/cameraActions";
import { initialCameraState, type CameraState } from "../camera/cameraState";
import type { BatchRunItem, BatchSessionInfo, WorkflowOverviewNode, WorkflowRunResult } from "../gateway/libraryRecords";
import type { CameraStatus } from "../gateway/records";
import { buildInspectionDashboard } from "../inspection/inspectionDashboard";
import { InspectionDashboard } from "../inspection/InspectionDashboard";
import { InspectionPanel } from "../inspection/InspectionPanel";
import type { InspectionActions } from "../inspection/inspectionActions";
import { buildMeasurementDashboard } from "../measurement/measurementDashboard";
import { MeasurementDashboard } from "../measurement/MeasurementDashboard";
import { MeasurementPanel } from "../measurement/MeasurementPanel";
import type { ManualActions } from "../measurement/measurementActions";
import { ProjectPanel } from "../projects/ProjectPanel";
import type { ProjectActions } from "../projects/projectActions";
import { initialProjectState } from "../projects/projectState";
import { RecipePanel } from "../recipes/RecipePanel";
import type { RecipeActions } from "../recipes/recipeActions";
import { initialRecipeState, type RecipeState } from "../recipes/recipeState";
import { RunStation } from "../run/RunStation";
import type { RunActions } from "../run/runActions";
import { initialRunState, type RunState } from "../run/runState";
import { OrientationConfirmationDialog } from "../kit/OrientationConfirmationDialog";
import { ReplaceConfigurationDialog } from "../kit/ReplaceConfigurationDialog";
import { Rail } from "../shell/Rail";
import { StageFooter } from "../shell/StageFooter";
import { StatusBar } from "../shell/StatusBar";
import { TopBar } from "../shell/TopBar";
import { WorkflowStatusSection } from "../kit/WorkflowStatusSection";
import { storedProject, storedRecipe } from "../testing/libraryRecords";
import { createPanelHarness } from "../testing/panelHarness";
import { batchResult, calibration, cameraControl, inspectionResult, lineResult, referenceAsset, roiResult, toolResult } from "../testing/records";
import { englishLeft, shownTexts } from "../testing/shownTexts";
import { deferred } from "./messages";
import { LocaleProvider } from "./LocaleProvider";

beforeAll(() => {
  // The provider reads the stored choice at start; the page has no other window facility here.
  const storage = { getItem: () => "zh-CN", setItem: () => {} };
  Object.assign(globalThis, { window: { localStorage: storage } });
});

const inChinese = (panel: ReactElement) => renderToStaticMarkup(createElement(LocaleProvider, null, panel));
const none = <T>() => ({}) as T;
const frameSize = { width: 1280, height: 720 };

// Core texts exactly as the core writes them.
const coreLines = {
  inspectionNg: "1 of 2 ROI results exceed the difference threshold.",
  autoBranch: "2 enabled tools · 2 measured · 1 OK · 0 NG · 0 warning · 0 error.",
  manualNotReplayed: "Manual measurement definitions are stored, but Run Workflow does not replay manual pointer input.",
  calibrationSummary: "Calibration quality: Good - Calibration line length is good.",
  calibrationDetail: "Calibration: Available | quality Good - Calibration line length is good.",
};
// Core lines no catalogue text holds as a whole: shown whole as the core wrote them, though parts
// of them are catalogue texts, never half translated.
const shownWhole = [coreLines.calibrationSummary, coreLines.calibrationDetail];

const runningCamera: CameraStatus = {
  lifecycle: "running",
  activeCamera: { id: "usb-1", name: "Bench camera", backend: "v4l2" },
  requestedSize: { width: 640, height: 480 },
  negotiatedSize: { width: 640, height: 480 },
  requestedFps: 30,
  negotiatedFps: 30,
  sourceFormat: "MJPEG",
  measuredFps: 29.9,
  lastError: null,
};
const idleCamera: CameraStatus = { ...runningCamera, lifecycle: "idle", activeCamera: null, negotiatedSize: null, negotiatedFps: null, sourceFormat: null };

function cameraStates(): [string, ReactElement][] {
  const connected: CameraState = {
    ...initialCameraState,
    cameras: [{ id: "usb-1", name: "Bench camera" }],
    selectedCameraId: "usb-1",
    formats: [{ width: 640, height: 480, fps: 30, sourceFormat: "MJPEG" }],
    selectedFormatKey: "640x480@30:MJPEG",
    message: deferred("Connected · {width} × {height} · {fps} FPS · {format}", { width: 640, height: 480, fps: 30, format: "MJPEG" }),
    controls: [
      cameraControl({ id: "software:brightness", name: "Brightness", scope: "software" }),
      cameraControl({ id: "software:mirror", name: "Horizontal mirror (left/right)", scope: "software", valueKind: "boolean", value: 0, minimum: 0, maximum: 1 }),
      cameraControl({ id: "hardware:exposure", name: "Exposure", scope: "hardware", readOnly: true, readOnlyReason: "Fixed by the camera driver; no alternative value is available." }),
    ],
    softwareExpanded: true,
    hardwareExpanded: true,
  };
  const panel = (status: CameraStatus, state: CameraState, usingCamera: boolean) =>
    createElement(CameraPanel, { cameraStatus: status, usingCamera, state, sourceOperationBusy: false, activeBatch: false, actions: none<CameraActions>() });
  return [
    ["the camera tab at start", panel(idleCamera, initialCameraState, false)],
    ["the camera tab connected", panel(runningCamera, connected, true)],
  ];
}

function setupStates(): [string, ReactElement][] {
  const h = createPanelHarness();
  const views: [string, ReactElement][] = [];
  const inspection = () => {
    const i = h.inspection.store.getState();
    return [
      createElement(InspectionPanel, {
        state: i,
        actions: none<InspectionActions>(),
        busy: false,
        frameSize,
        usingCamera: false,
        frameCounter: 12,
        currentFrameReady: true,
      }),
      createElement(InspectionDashboard, {
        model: buildInspectionDashboard({ busy: false, rois: i.rois, alignment: i.alignment, reference: i.reference, result: i.result, receipt: i.receipt }),
      }),
    ];
  };
  const measurement = (mode: "manual" | "auto") => {
    const m = h.manual.store.getState();
    const a = h.auto.store.getState();
    const model = buildMeasurementDashboard({
      mode,
      previewRunning: true,
      busy: false,
      calibration: m.calibration,
      calibrationQuality: m.calibrationQuality,
      manualMeasurements: m.definitions,
      manualResults: m.results,
      manualReport: m.receipt,
      autoTools: a.tools,
      selectedAutoToolId: a.selectedToolId,
      autoResult: a.result,
      recipeSaved: false,
    });
    return [
      createElement(WorkflowStatusSection, {
        title: "MEASUREMENT WORKFLOW",
        state: model.state,
        workflowLabel: model.workflowLabel,
        busy: false,
        steps: model.workflowSteps,
      }),
      mode === "manual"
        ? createElement(MeasurementPanel, { state: m, actions: none<ManualActions>(), busy: false, previewRunning: true, frameSize })
        : createElement(AutoMeasurementPanel, {
            state: a,
            actions: none<AutoActions>(),
            busy: false,
            currentFrameReady: true,
            frameSize,
            calibration: m.calibration,
            calibrationQuality: m.calibrationQuality,
            onOpenCalibration: () => {},
          }),
      createElement(MeasurementDashboard, { model }),
    ];
  };
  const view = (name: string, parts: ReactElement[]) => views.push([name, createElement("div", null, ...parts)]);

  view("the inspect tab at start", inspection());
  h.inspection.actions.createRoiFromStage({ x: 10, y: 10, width: 50, height: 50 });
  h.inspection.actions.createRoiFromStage({ x: 100, y: 10, width: 50, height: 50 });
  view("the inspect tab with ROIs", inspection());
  h.inspection.store.dispatch({ type: "referenceCaptured", reference: referenceAsset() });
  h.inspection.store.dispatch({ type: "inspected", result: inspectionResult() });
  view("an inspection OK", inspection());
  h.inspection.store.dispatch({
    type: "inspected",
    result: inspectionResult({
      decision: "ng",
      roiCount: 2,
      ngCount: 1,
      message: coreLines.inspectionNg,
      roiResults: [roiResult(), roiResult({ roiId: "roi-2", roiName: "Inspection ROI 2", decision: "ng", differencePercent: 9 })],
    }),
  });
  view("an inspection NG", inspection());

  view("the measure tab at start", measurement("manual"));
  h.manual.store.dispatch({ type: "calibrated", calibration: calibration() });
  h.manual.store.dispatch({
    type: "calibrationQualityRead",
    quality: {
      quality: "good",
      message: "Calibration is usable.",
      reason: "Calibration line length is good.",
      pixelDistance: 200,
      millimetersPerPixel: 0.1,
      savedFrameSize: frameSize,
      currentFrameSize: frameSize,
      isFrameSizeMatched: true,
    },
  });
  h.manual.store.dispatch({
    type: "measured",
    definition: { id: "measurement-1", label: "Line 1", geometry: { type: "line", point1: { x: 0, y: 0 }, point2: { x: 9, y: 0 } } },
    result: lineResult("measurement-1", "Line 1", 0.9, 9),
  });
  view("a calibrated manual measurement", measurement("manual"));

  view("the auto measure tab at start", measurement("auto"));
  const first = attachSearchRoi(createAutoTool("width", []), { x: 90, y: 180, width: 270, height: 80 }, 1);
  const second = attachSearchRoi(createAutoTool("circle-diameter", [first]), { x: 400, y: 180, width: 200, height: 200 }, 1);
  h.auto.actions.replaceTools([first, second], first.id);
  view("two automatic tools", measurement("auto"));
  const stable = toolResult(first.id, "measured", 39.9);
  stable.quality = { ...stable.quality, level: "good", score: 1, message: "Edge pair is stable." };
  const circle = toolResult(second.id, "measured", 12.5);
  circle.quality = { ...circle.quality, message: "Circle measured." };
  h.auto.store.dispatch({ type: "resultShown", result: batchResult("auto-run-1", [stable, circle]) });
  view("automatic results", measurement("auto"));
  return views;
}

// A state, and the Chinese lines it must show beside showing no catalogue text in English.
type SweptState = [string, ReactElement] | [string, ReactElement, string[]];

function documentStates(): SweptState[] {
  const recipe = storedRecipe({ name: "Bearing line" });
  recipe.draft.manualMeasurement.measurements = [
    { id: "measurement-1", label: "Line 1", geometry: { type: "line", point1: { x: 0, y: 0 }, point2: { x: 9, y: 0 } } },
  ];
  const checked: RecipeState = {
    ...initialRecipeState,
    loaded: recipe,
    name: "Bearing line",
    library: [
      {
        recipeId: recipe.recipeId,
        name: "Bearing line",
        mode: "mixed",
        automationRole: "mixed-automation",
        revision: 2,
        updatedAtMs: 2,
        frameSize,
        inspectionRoiCount: 2,
        hasReference: true,
        manualMeasurementCount: 1,
        autoMeasurementToolCount: 2,
        unreadable: false,
      },
    ],
    message: deferred("Loaded {mode} recipe revision {revision}. Available settings were applied.", { mode: "mixed", revision: 2 }),
    // The setup check as the core words it for this recipe, with its warning, and the execution
    // preview exactly as the core writes it: the summary indents each step's detail lines.
    setupCheck: {
      severity: "warning",
      issues: [{ severity: "warning", category: "Calibration", code: "calibration_quality_check", message: "Calibration quality is check: Calibration should be checked.", nextAction: "Review the setup warning." }],
      summaryLines: [
        "Capture source and frame size are ready.",
        "Measurement: 1 manual, 0 enabled / 0 auto tools",
        coreLines.calibrationSummary,
        coreLines.manualNotReplayed,
        "Setup: Warning",
      ],
    },
    executionPreview: {
      severity: "ready",
      steps: [
        { stepIndex: 0, stepType: "capture", title: "Capture", statusText: "Ready", detailLines: ["Capture source and frame size are ready."] },
        {
          stepIndex: 1,
          stepType: "measure",
          title: "Run measurements",
          statusText: "Ready",
          detailLines: ["Manual items: 1", coreLines.manualNotReplayed, coreLines.calibrationDetail],
        },
      ],
      summaryLines: [
        "Execution preview: Ready",
        "Steps: 2",
        coreLines.manualNotReplayed,
        "2. Run measurements",
        "   Manual items: 1",
        `   ${coreLines.manualNotReplayed}`,
        `   ${coreLines.calibrationDetail}`,
        "   Status: Ready",
      ],
    },
  };
  const recipePanel = (state: RecipeState) =>
    createElement(RecipePanel, {
      state,
      actions: none<RecipeActions>(),
      unsaved: false,
      roiCount: 2,
      autoToolCount: 2,
      workflowRunning: false,
      activeBatch: null,
      canSend: true,
      guard: () => {},
      onGoToRun: () => {},
    });
  const project = storedProject({ name: "Line A project" });
  const projectPanel = createElement(ProjectPanel, {
    state: {
      ...initialProjectState,
      loaded: project,
      name: project.draft.name,
      message: deferred("Loaded revision {revision}. Workspace settings applied.", { revision: 1 }),
      library: [
        {
          projectId: project.projectId,
          name: project.draft.name,
          mode: "mixed",
          revision: 3,
          updatedAtMs: 2,
          frameSize,
          roiCount: 2,
          hasReference: true,
          hasCalibration: true,
          manualMeasurementCount: 1,
          unreadable: false,
        },
      ],
    },
    actions: none<ProjectActions>(),
    frameSize,
    roiCount: 2,
    measurementCount: 1,
    activeBatch: null,
    guard: () => {},
    onGoToRun: () => {},
  });

  const node = (nodeId: string, title: string, status: string, message: string, children: WorkflowOverviewNode[] = []): WorkflowOverviewNode => ({
    nodeId,
    title,
    status,
    description: "Runs enabled Auto Measurement tools after capture.",
    message,
    parameters: [],
    children,
  });
  const result: WorkflowRunResult = {
    operationId: "0b9c4f9e-2f6e-4c1a-9d3e-000000000001",
    runId: "run-20261227-0001",
    recipeId: recipe.recipeId,
    recipeRevision: recipe.revision,
    recipeName: "Bearing line",
    recipeMode: "mixed",
    frameSource: "Synthetic camera",
    overallStatus: "failed",
    startedAtMs: 1000,
    finishedAtMs: 1450,
    outputFolder: "/home/operator/Pictures/KESTRUM Studio/WorkflowRuns/run-20261227-0001",
    stepResults: [
      { stepIndex: 0, stepName: "capture", status: "passed", durationMs: 100 },
      { stepIndex: 1, stepName: "inspect", status: "failed", durationMs: 250, message: coreLines.inspectionNg },
      { stepIndex: 2, stepName: "measure", status: "passed", durationMs: 50, message: coreLines.autoBranch },
    ],
    inspectionResult: inspectionResult({ decision: "ng", roiCount: 2, ngCount: 1, roiResults: [roiResult({ decision: "ng", differencePercent: 9 })] }),
    autoMeasurementResult: h.autoResult(),
  };
  const item = (runId: string): BatchRunItem => ({
    runId,
    startedAtMs: 1000,
    workflowStatus: "passed",
    inspectionResult: "OK",
    autoMeasurementToolCount: 2,
    autoMeasurementOkCount: 2,
    autoMeasurementNgCount: 0,
    autoMeasurementWarningCount: 0,
    autoMeasurementErrorCount: 0,
    firstToolName: "Auto Measure 1",
    firstMeasurementValue: 39.9,
    firstMeasurementUnit: "mm",
    firstMeasurementStatus: "measured",
    firstMeasurementQuality: "good",
    message: "Workflow completed.",
  });
  const batch: BatchSessionInfo = {
    batchId: "batch-20261227-080102-4f1c2a9e7b3d4e5f8a9b0c1d2e3f4a5b",
    recipeId: recipe.recipeId,
    recipeName: "Bearing line",
    status: "active",
    totalCount: 2,
    passCount: 2,
    failCount: 0,
    warningCount: 0,
    errorCount: 0,
    passRate: 100,
    autoMeasurementSummary: { okCount: 4, ngCount: 0, okRate: 100 },
    exports: ["batch_summary.json", "batch_runs.csv"],
    runItems: [item("run-1"), item("run-2")],
  };
  // The same Batch as the recent Batches list it, completed.
  const { autoMeasurementSummary: _auto, exports: _exports, runItems: _runs, ...figures } = batch;
  const completedSummary = (batchId: string) => ({ ...figures, batchId, status: "completed", startedAtMs: 1000 });
  const run: RunState = {
    ...initialRunState,
    overview: {
      readiness: { status: "ready", summary: "Setup is ready to run.", nextAction: "Run Workflow" },
      validation: { severity: "passed", issues: [], summaryLines: [] },
      tree: { roots: [node("root", "Run Workflow", "ready", "", [node("manual", "Measure", "preview", coreLines.manualNotReplayed)])] },
    },
    result,
    history: [{ runId: "run-1", recipeName: "Bearing line", recipeRevision: 1, workflowStatus: "failed", startedAtMs: 1000, roiCount: 2, ngCount: 1 }],
    batchWorkspace: { activeBatch: batch, lastBatch: { ...batch, status: "completed" }, recentBatches: [completedSummary(batch.batchId)] },
    workflowMessage: deferred("Workflow {status} · Steps: {count} · {path}", { status: deferred("FAILED", {}), count: 3, path: result.outputFolder }),
    batchMessage: deferred("Batch {batchId} is active.", { batchId: batch.batchId }),
  };
  // While the program does not answer: the readiness says so, the run waits.
  const stopped = createElement(RunStation, {
    state: { ...run, result: null, batchMessage: null },
    actions: none<RunActions>(),
    loadedRecipe: recipe,
    recipeUnsaved: false,
    stale: false,
    currentFrameReady: false,
    coreAnswering: false,
    libraryBusy: false,
    manualResults: [],
  });
  const station = createElement(RunStation, {
    state: run,
    actions: none<RunActions>(),
    loadedRecipe: recipe,
    recipeUnsaved: false,
    stale: false,
    currentFrameReady: true,
    libraryBusy: false,
    manualResults: [lineResult("measurement-1", "Line 1", 0.9, 9)],
  });
  // A second Batch with the first one completed: the last Batch is the active one, so the completed
  // one is known by its summary alone, and the Batch waits for an unknown outcome to be reconciled.
  const second = createElement(RunStation, {
    ...(station.props as object),
    state: {
      ...run,
      batchWorkspace: { activeBatch: batch, lastBatch: batch, recentBatches: [completedSummary("batch-first")] },
      batchMessage: "End batch waits until the unresolved outcome is reconciled: check the physical outcome, then choose Reconcile unresolved outcome above.",
      reconciliationTarget: { requestedOperationId: "op-1", recipe },
    },
  } as never);
  // A result of an earlier run: the record's status word in the sentence is looked up as the
  // card's label is.
  const earlier = (state: Partial<RunState>, stale: boolean, overallStatus: string) =>
    createElement(RunStation, { ...(station.props as object), state: { ...run, ...state, result: { ...result, overallStatus } }, stale } as never);
  return [
    ["the recipe tab at start", recipePanel(initialRecipeState)],
    ["a checked and previewed recipe", recipePanel(checked), [...shownWhole, "检测 · 版本 1 · 2 个自动工具"]],
    ["the project tab at start", createElement(ProjectPanel, { ...(projectPanel.props as object), state: initialProjectState } as never)],
    ["a loaded project", projectPanel, ["混合 · 版本 3"]],
    ["the run tab at start", createElement(RunStation, { ...(station.props as object), state: initialRunState, loadedRecipe: null } as never)],
    [
      "the run tab during a batch",
      station,
      [
        "Bearing line · 混合 · 版本 1",
        "不合格 · 2 个 ROI · 1 个不合格 · 0 个失败",
        "1 个合格 · 0 个不合格 · 已测量 2/2",
        "质量 良好 0.90 · 仅测量 · 置信度 良好 · 可信度 良好",
        "质量 良好 0.90 · 宽度 12.000…13.000 px 合格 · 置信度 良好 · 可信度 警告",
      ],
    ],
    ["the run tab during a second batch", second, ["此批次的运行保存在其输出中。请选择“打开已完成的输出”查看。", "结束批次需等待未决结果核对完成：请核实实际结果，然后选择上方的“核对未决结果”。"]],
    ["the run tab with a stale result", earlier({}, true, "passed"), ["先前通过 · 此次运行后设置已更改。"]],
    ["the run tab while the program does not answer", stopped, ["无响应", "KESTRUM Studio 无响应。请重新启动它，然后打开它输出的地址。"]],
    ["the run tab with a recovered result", earlier({ resultRecovered: true }, false, "failed"), ["已恢复先前的失败结果 · 未运行新的检测。"]],
  ];
}

function shellStates(): SweptState[] {
  const system = { appVersion: "1.0.4", frameSource: "native-camera", frameWidth: 640, frameHeight: 480, targetFps: 30 };
  const bar = (activeTab: "camera" | "recipe" | "workflow", modeState: { kind: "stale" | "dirty" | "revision" | "none"; revision?: number }, coreAnswering = true) =>
    createElement(TopBar, {
      coreAnswering,
      activeTab,
      systemStatus: system,
      cameraStatus: runningCamera,
      textSize: "standard",
      onTextSize: () => {},
      recipeName: activeTab === "camera" ? null : "Bearing line",
      projectName: null,
      mode: "mixed",
      modeState,
    });
  const footer = (activeTab: "camera" | "measure" | "autoMeasure" | "workflow", interactionMode: "view" | "point" | "rectangle" | "none") =>
    createElement(StageFooter, { activeTab, interactionMode, previewRunning: activeTab !== "measure", frameCounter: 42 });
  return [
    ["the top bar on the camera tab", bar("camera", { kind: "none" })],
    ["the top bar with unsaved changes", bar("recipe", { kind: "dirty" })],
    ["the top bar with a stale result", bar("workflow", { kind: "stale" })],
    ["the rail", createElement(Rail, { activeTab: "camera", onSelect: () => {}, onUserManual: () => {} })],
    [
      "the stage footers",
      createElement("div", null, footer("camera", "view"), footer("measure", "point"), footer("autoMeasure", "rectangle"), footer("workflow", "none")),
    ],
    ["the status bar with a core error", createElement(StatusBar, { cameraStatus: { ...runningCamera, lifecycle: "error" }, globalError: "Calibration line is too short.", appVersion: "1.0.4", coreAnswering: true })],
    [
      "the stage footers while the program does not answer",
      createElement(
        "div",
        null,
        ...(["camera", "measure", "autoMeasure"] as const).map((activeTab) =>
          createElement(StageFooter, { key: activeTab, activeTab, interactionMode: activeTab === "camera" ? "view" : "point", previewRunning: true, coreAnswering: false, frameCounter: 42 }),
        ),
      ),
      ["已停止 无响应"],
    ],
    [
      "the top bar and status bar while the program does not answer",
      createElement("div", null, bar("camera", { kind: "none" }, false), createElement(StatusBar, { cameraStatus: runningCamera, globalError: "Failed to fetch", appVersion: "1.0.4", coreAnswering: false })),
      ["无响应", "KESTRUM Studio 无响应。请重新启动它，然后打开它输出的地址。"],
    ],
    [
      "the dialogs",
      createElement(
        "div",
        null,
        createElement(OrientationConfirmationDialog, { form: "orientation", onCancel: () => {}, onConfirm: () => {} }),
        createElement(OrientationConfirmationDialog, { form: "control", onCancel: () => {}, onConfirm: () => {} }),
        createElement(ReplaceConfigurationDialog, { onCancel: () => {}, onGoToSave: () => {}, onReplace: () => {} }),
      ),
    ],
  ];
}

const h = {
  autoResult() {
    const stable = toolResult("auto-tool-1", "measured", 39.9);
    stable.quality = { ...stable.quality, message: "Edge pair is stable." };
    const judged = toolResult("auto-tool-2", "ok", 12.5);
    judged.values[0].tolerance = { configured: true, status: "ok", mode: "min-max", lowerLimit: 12, upperLimit: 13, unit: "px", message: "Measured value is inside tolerance." };
    judged.diagnostics.trustworthiness.status = "warning";
    return batchResult("auto-run-1", [stable, judged]);
  },
};

describe("in Simplified Chinese", () => {
  const states: SweptState[] = [...shellStates(), ...cameraStates(), ...setupStates(), ...documentStates()];
  it.each(states)("%s shows no catalogue text in English", (_, panel, lines = []) => {
    const texts = shownTexts(inChinese(panel));
    expect(texts.length).toBeGreaterThan(3);
    expect(englishLeft(texts)).toEqual([]);
    expect(texts).toEqual(expect.arrayContaining(lines));
  });
});
