import { afterEach, describe, expect, it, vi } from "vitest";
import type { BatchSessionInfo, BatchSessionSummary, BatchWorkspaceSnapshot, RecipeDocument, WorkflowOverviewNode, WorkflowRunResult } from "../gateway/libraryRecords";
import type { AutoMeasurementToleranceResult, AutoMeasurementValue, ReferenceRoiInspectionResult } from "../gateway/records";
import { showMessage, statusWord, type DeferredMessage } from "../i18n/messages";
import { createWorkflowOperationStore, pendingOperationsKey } from "../kit/workflowOperationStore";
import { createGatewayDouble, settle } from "../testing/gatewayDouble";
import { createPanelStore } from "../kit/panelStore";
import { storedRecipe } from "../testing/libraryRecords";
import { toolResult } from "../testing/records";
import { createOverviewTimer, createRunActions, type RunPort } from "./runActions";
import {
  batchRunItemSummary,
  batchCardFigures,
  lastBatchOfRecipe,
  lastCompletedBatch,
  nodeTooltip,
  readinessStatusText,
  resultIsStale,
  roiPercentText,
  runStationControls,
  workflowDuration,
  workflowInspectionSummary,
  workflowMainIssue,
  workflowNextAction,
  workflowTimingProfile,
  workflowToolLine,
  workflowTreeRows,
} from "./runRules";
import { initialRunState, runReducer } from "./runState";

const en = (m: DeferredMessage | null) => (m === null ? null : showMessage("en", m));

// A station that could run, start, end, recover and reconcile.
const readyStation = {
  workflowBusy: false,
  batchBusy: false,
  currentFrameReady: true,
  recipeLoaded: true,
  recipeUnsaved: false,
  readinessStatus: "ready",
  validationSeverity: "ok",
  reconciliationPending: false,
  coreAnswering: true,
};

function runResult(overrides: Partial<WorkflowRunResult> = {}): WorkflowRunResult {
  return {
    operationId: "",
    runId: "run-1",
    recipeId: "line-a",
    recipeRevision: 1,
    recipeName: "Line A",
    recipeMode: "inspection",
    frameSource: "Synthetic camera",
    overallStatus: "passed",
    startedAtMs: 1000,
    finishedAtMs: 1450,
    outputFolder: "/out/run-1",
    stepResults: [
      { stepIndex: 0, stepName: "capture", status: "passed", durationMs: 100 },
      { stepIndex: 1, stepName: "inspect", status: "passed", durationMs: 250 },
    ],
    ...overrides,
  };
}

let counter = 0;
const uuid = () => `0b9c4f9e-2f6e-4c1a-9d3e-${String(++counter).padStart(12, "0")}`;

function runHarness(recipe: RecipeDocument | null = storedRecipe()) {
  const double = createGatewayDouble();
  const storage = new Map<string, string>();
  const operations = createWorkflowOperationStore({
    storage: () => ({ getItem: (k) => storage.get(k) ?? null, setItem: (k, v) => void storage.set(k, v), removeItem: (k) => void storage.delete(k) }),
    locks: null,
    insideShell: true,
    crypto: { randomUUID: uuid },
  });
  const store = createPanelStore(runReducer, initialRunState);
  const shell = { globalError: null as DeferredMessage | null, applied: [] as string[], fingerprint: "f1", unsaved: false, recoveryAnswered: 0 };
  const port: RunPort = {
    gateway: double.gateway,
    operations,
    shared: { workspaceEpoch: 0 },
    loadedRecipe: () => recipe,
    recipeUnsaved: () => shell.unsaved,
    currentFrameReady: () => true,
    fingerprint: () => shell.fingerprint,
    frameSourceName: () => "Synthetic camera",
    setGlobalError: (m) => {
      shell.globalError = m;
    },
    applyWorkspaceResults: (r) => shell.applied.push(r.runId),
    recoveryAnswered: () => void (shell.recoveryAnswered += 1),
    jobReportInputs: () => ({ projectName: "P", inspectionResult: null, manualMeasurementResults: [], autoMeasurementResult: null, inspectionArtifacts: null, manualMeasurementArtifacts: null }),
    formatDateTime: (ms) => new Date(ms).toISOString(),
  };
  const actions = createRunActions(port, store);
  const pendingIds = () => {
    const raw = storage.get(pendingOperationsKey);
    return raw ? (JSON.parse(raw).operations as { operationId: string }[]).map((o) => o.operationId) : [];
  };
  // Answers the three refreshes and the acknowledgement that follow a received result.
  async function finishAfterResult() {
    await settle();
    double.take("get_workflow_overview").resolve({ readiness: { status: "ready", summary: "Ready", nextAction: "Run" }, validation: { severity: "ok", issues: [], summaryLines: [] }, tree: { roots: [] } });
    double.take("list_workflow_run_history").resolve([]);
    double.take("get_batch_workspace").resolve({ activeBatch: null, lastBatch: null, recentBatches: [] });
    await settle();
    return double.take("acknowledge_workflow_operation");
  }
  return { double, store, shell, actions, pendingIds, finishAfterResult, storage };
}

describe("a run", () => {
  it("reserves an id before calling the core, applies the result and removes the id once acknowledged", async () => {
    const h = runHarness();
    const run = h.actions.run();
    await settle();
    const call = h.double.take("run_workflow");
    const request = call.args.request as { operationId: string; recoverOnly: boolean };
    expect(request.recoverOnly).toBe(false);
    expect(h.pendingIds()).toEqual([request.operationId]);
    call.resolve(runResult({ operationId: request.operationId }));
    const ack = await h.finishAfterResult();
    expect(ack.args.request).toMatchObject({ operationId: request.operationId });
    expect(h.pendingIds()).toEqual([]);
    ack.resolve(null);
    await run;
    expect(h.shell.applied).toEqual(["run-1"]);
    expect(en(h.store.getState().workflowMessage)).toBe("Workflow PASSED · Steps: 2 · /out/run-1");
    expect(h.store.getState().workflowTokens).toEqual([]);
  });

  it("a reused id answered as not committed gives one fresh id, sent with recoverOnly false", async () => {
    const h = runHarness();
    const first = h.actions.run();
    await settle();
    const firstCall = h.double.take("run_workflow");
    const firstId = (firstCall.args.request as { operationId: string }).operationId;
    firstCall.reject({ code: "workflow_internal", message: "Disk full." });
    await first;
    expect(h.pendingIds()).toEqual([firstId]);

    const second = h.actions.run();
    await settle();
    const retry = h.double.take("run_workflow");
    expect(retry.args.request).toMatchObject({ operationId: firstId, recoverOnly: true });
    expect(en(h.store.getState().workflowMessage)).toBe("Checking the pending Workflow result; no new inspection is being started…");
    retry.reject({ code: "workflow_result_not_committed", message: "none" });
    await settle();
    const fresh = h.double.take("run_workflow");
    const freshRequest = fresh.args.request as { operationId: string; recoverOnly: boolean };
    expect(freshRequest.recoverOnly).toBe(false);
    expect(freshRequest.operationId).not.toBe(firstId);
    expect(h.pendingIds()).toEqual([freshRequest.operationId]);
    fresh.resolve(runResult({ operationId: freshRequest.operationId }));
    (await h.finishAfterResult()).resolve(null);
    await second;
    expect(h.double.calls.filter((c) => c.command === "run_workflow")).toHaveLength(3);
  });

  it("an answer for another operation is shown as recovered, removes both ids and acknowledges the answer's", async () => {
    const h = runHarness();
    const other = "0b9c4f9e-2f6e-4c1a-9d3e-999999999999";
    const run = h.actions.run();
    await settle();
    const call = h.double.take("run_workflow");
    call.resolve(runResult({ operationId: other }));
    const ack = await h.finishAfterResult();
    expect(ack.args.request).toMatchObject({ operationId: other });
    ack.resolve(null);
    await run;
    expect(h.pendingIds()).toEqual([]);
    expect(h.store.getState().resultRecovered).toBe(true);
    expect(h.shell.applied).toEqual([]);
    expect(en(h.store.getState().workflowMessage)).toBe(
      "Recovered a previous Workflow result; no new inspection ran. Review it, then run the current Recipe again. · /out/run-1",
    );
  });

  it("a result that finished after a setup change is shown but does not replace the workspace results", async () => {
    const h = runHarness();
    const run = h.actions.run();
    await settle();
    const call = h.double.take("run_workflow");
    h.shell.fingerprint = "f2";
    call.resolve(runResult({ operationId: (call.args.request as { operationId: string }).operationId }));
    await settle();
    const overview = h.double.take("get_workflow_overview");
    expect(overview.args.latestResultIsStale).toBe(true);
    overview.resolve(null);
    h.double.take("list_workflow_run_history").resolve([]);
    h.double.take("get_batch_workspace").resolve(null);
    await settle();
    h.double.take("acknowledge_workflow_operation").resolve(null);
    await run;
    expect(h.shell.applied).toEqual([]);
    expect(h.store.getState().result?.runId).toBe("run-1");
  });

  it("an ambiguous outcome keeps the id and blocks run and batch until reconciled", async () => {
    const h = runHarness();
    const run = h.actions.run();
    await settle();
    const call = h.double.take("run_workflow");
    const id = (call.args.request as { operationId: string }).operationId;
    call.reject({ code: "workflow_operation_outcome_ambiguous", message: "The physical outcome is unknown." });
    await run;
    const s = h.store.getState();
    expect(s.reconciliationTarget?.requestedOperationId).toBe(id);
    expect(en(s.workflowMessage)).toBe(
      "The physical outcome is unknown. Check the physical outcome, then choose Reconcile unresolved outcome before another run.",
    );
    const facts = { ...readyStation, activeBatch: false };
    expect(runStationControls({ ...facts, reconciliationPending: true })).toMatchObject({ runDisabled: true, startBatchDisabled: true, endBatchDisabled: true });
    expect(runStationControls({ ...facts, reconciliationPending: false }).runDisabled).toBe(false);

    const reconcile = h.actions.reconcile();
    const r = h.double.take("reconcile_workflow_operation");
    expect(r.args.request).toMatchObject({ operationId: id });
    r.resolve({ operationId: id, reconciledAtMs: 0 });
    await settle();
    expect(h.pendingIds()).toEqual([]);
    h.double.take("acknowledge_workflow_operation").resolve(null);
    await reconcile;
    expect(h.store.getState().reconciliationTarget).toBeNull();
    expect(en(h.store.getState().workflowMessage)).toBe(
      `Workflow operation ${id} was explicitly reconciled at 1970-01-01T00:00:00.000Z. Run Workflow again only if a new physical inspection is required.`,
    );
  });

  it.each([
    ["workflow_operation_already_reconciled", null, "Done. The reconciled retry identifier was acknowledged. Run again only if a new physical inspection is required."],
    ["workflow_operation_batch_binding_conflict", null, "Done. The committed retry identifier was acknowledged. Run again to start a new physical inspection for the current Batch context."],
    ["workflow_operation_batch_binding_unknown", { code: "x", message: "Ledger locked." }, "Done. Caller acknowledgement could not be completed: Ledger locked.. No new physical inspection can start until acknowledgement succeeds."],
  ])("%s removes the id and acknowledges it", async (code, ackError, text) => {
    const h = runHarness();
    const run = h.actions.run();
    await settle();
    const call = h.double.take("run_workflow");
    const id = (call.args.request as { operationId: string }).operationId;
    call.reject({ code, message: "Done." });
    await settle();
    expect(h.pendingIds()).toEqual([]);
    const ack = h.double.take("acknowledge_workflow_operation");
    expect(ack.args.request).toMatchObject({ operationId: id });
    if (ackError) ack.reject(ackError);
    else ack.resolve(null);
    await run;
    expect(en(h.shell.globalError)).toBe(text);
  });

  it("a recovery with nothing committed removes its fresh id and says nothing was recovered", async () => {
    const h = runHarness();
    const recovery = h.actions.recoverPendingRun();
    await settle();
    const call = h.double.take("run_workflow");
    expect(call.args.request).toMatchObject({ recoverOnly: true });
    call.reject({ code: "workflow_result_not_committed", message: "none" });
    await recovery;
    expect(h.pendingIds()).toEqual([]);
    expect(en(h.store.getState().workflowMessage)).toBe(
      "No saved result was found for the pending run. Nothing was recovered or newly inspected. You can start a new run when ready.",
    );
  });

  it("a damaged pending record ends the run before the core is called", async () => {
    const h = runHarness();
    h.storage.set(pendingOperationsKey, "{not json");
    await h.actions.run();
    expect(h.double.waiting().map((c) => c.command)).toEqual([]);
    expect(en(h.store.getState().workflowMessage)).toBe("Workflow retry state is invalid and requires reconciliation. No physical run was started.");
  });
});

describe("the station's controls", () => {
  // Each row: what holds, and the controls it disables (the others stay enabled).
  it.each([
    ["a ready station", {}, []],
    ["a station whose program does not answer", { coreAnswering: false }, ["run", "start", "end", "recover", "reconcile"]],
    ["the same with a frame that is no longer current", { coreAnswering: false, currentFrameReady: false }, ["run", "start", "end", "recover", "reconcile"]],
    ["no current frame", { currentFrameReady: false }, ["run"]],
    ["an unknown outcome", { reconciliationPending: true }, ["run", "start", "end"]],
    ["a workflow operation under way", { workflowBusy: true }, ["run", "start", "end", "recover", "reconcile"]],
  ])("%s", (_what, change, disabled) => {
    const controls = runStationControls({ ...readyStation, activeBatch: false, ...change });
    // End batch needs an active Batch, Start batch none: each is judged where it could be pressed.
    const withBatch = runStationControls({ ...readyStation, activeBatch: true, ...change });
    const shown = {
      run: controls.runDisabled,
      start: controls.startBatchDisabled,
      end: withBatch.endBatchDisabled,
      recover: controls.recoverDisabled,
      reconcile: controls.reconcileDisabled,
    };
    expect(Object.entries(shown).filter(([, off]) => off).map(([name]) => name)).toEqual(disabled);
  });
});

describe("batches", () => {
  it.each([
    [{ batchId: "B-1", passRate: 66.666 }, "Batch B-1 completed with 66.7% pass rate."],
    [null, "No active batch."],
  ])("end batch answered %j", async (answer, text) => {
    const h = runHarness();
    const end = h.actions.endBatch();
    h.double.take("get_batch_workspace").resolve({ activeBatch: { batchId: "B-1" }, lastBatch: null, recentBatches: [] });
    await settle();
    h.double.take("end_batch").resolve(answer);
    await settle();
    h.double.take("get_batch_workspace").resolve({ activeBatch: null, lastBatch: null, recentBatches: [] });
    await end;
    expect(en(h.store.getState().batchMessage)).toBe(text);
  });

  it("ending a batch another page already ended asks the core nothing more", async () => {
    const h = runHarness();
    const end = h.actions.endBatch();
    h.double.take("get_batch_workspace").resolve({ activeBatch: null, lastBatch: { batchId: "B-1" }, recentBatches: [] });
    await end;
    expect(h.double.waiting().map((c) => c.command)).toEqual([]);
    expect(en(h.store.getState().batchMessage)).toBe("No active batch.");
  });

  it("a blocked transition shows the recovery button", async () => {
    const h = runHarness();
    const start = h.actions.startBatch();
    h.double.take("start_batch").reject({ code: "workflow_operation_blocks_batch_transition", message: "blocked" });
    await start;
    expect(h.store.getState().batchRecoveryNeeded).toBe(true);
    expect(en(h.store.getState().batchMessage)).toBe(
      "A previous Workflow run needs recovery before changing the Batch. Load the Recipe used for that run, then choose Recover pending run below.",
    );
  });
});

// A Batch change refused for a pending run leaves its request under the batch buttons, and the
// "Recover pending run" button, until the recovery answers.
async function refusedBatchEnd(h: ReturnType<typeof runHarness>) {
  const end = h.actions.endBatch();
  h.double.take("get_batch_workspace").resolve({ activeBatch: { batchId: "B-1" }, lastBatch: null, recentBatches: [] });
  await settle();
  h.double.take("end_batch").reject({ code: "workflow_operation_blocks_batch_transition", message: "blocked" });
  await end;
  expect(en(h.store.getState().batchMessage)).toBe(
    "A previous Workflow run needs recovery before changing the Batch. Load the Recipe used for that run, then choose Recover pending run below.",
  );
}

describe("the recovery a Batch change asked for", () => {
  const request =
    "A previous Workflow run needs recovery before changing the Batch. Load the Recipe used for that run, then choose Recover pending run below.";
  const waits =
    "End batch waits until the unresolved outcome is reconciled: check the physical outcome, then choose Reconcile unresolved outcome above.";
  // How the core answers the recovery, whether the operator then reconciles the outcome, and what
  // the Batch card then shows: the Recover button, its message, and whether the request was
  // answered (which the recipe tab hears).
  it.each([
    ["a recovered result answers the request", { result: true }, { recover: false, message: null, answered: true }],
    ["a recovery that finds nothing committed answers it", { error: "workflow_result_not_committed" }, { recover: false, message: null, answered: true }],
    ["an outcome found unknown asks for the reconcile instead", { error: "workflow_operation_outcome_ambiguous" }, { recover: false, message: waits, answered: false }],
    [
      "an outcome reconciled after the recovery found it unknown answers it",
      { error: "workflow_operation_outcome_ambiguous", reconcile: true },
      { recover: false, message: null, answered: true },
    ],
    ["a recovery that failed leaves it", { error: "workflow_internal" }, { recover: true, message: request, answered: false }],
  ] as [string, { result?: boolean; error?: string; reconcile?: boolean }, { recover: boolean; message: string | null; answered: boolean }][])(
    "%s",
    async (_name, answer, shown) => {
      const h = runHarness();
      await refusedBatchEnd(h);
      const recovery = h.actions.recoverPendingRun();
      await settle();
      const call = h.double.take("run_workflow");
      const operationId = (call.args.request as { operationId: string }).operationId;
      if (answer.result) {
        call.resolve(runResult({ operationId }));
        (await h.finishAfterResult()).resolve(null);
      } else call.reject({ code: answer.error, message: "Answer." });
      await recovery;
      if (answer.reconcile) {
        expect(en(h.store.getState().batchMessage)).toBe(waits);
        const reconcile = h.actions.reconcile();
        h.double.take("reconcile_workflow_operation").resolve({ operationId, reconciledAtMs: 0 });
        await settle();
        h.double.take("acknowledge_workflow_operation").resolve(null);
        await reconcile;
      }
      const s = h.store.getState();
      expect(s.batchRecoveryNeeded).toBe(shown.recover);
      expect(s.batchMessage === null ? null : en(s.batchMessage)).toBe(shown.message);
      expect(h.shell.recoveryAnswered > 0).toBe(shown.answered);
    },
  );

  it("a run of the active Batch whose outcome is unknown says that End batch waits for the reconcile", async () => {
    const h = runHarness();
    h.store.dispatch({ type: "changed", change: { batchWorkspace: { activeBatch: { batchId: "B-1" }, lastBatch: null, recentBatches: [] } as never } });
    const run = h.actions.run();
    await settle();
    h.double.take("run_workflow").reject({ code: "workflow_operation_outcome_ambiguous", message: "Unknown." });
    await run;
    expect(en(h.store.getState().batchMessage)).toBe(waits);
  });

  it("a batch message written after the request stays", async () => {
    const h = runHarness();
    await refusedBatchEnd(h);
    const open = h.actions.openBatchOutput("B-0");
    h.double.take("open_batch_output").resolve(null);
    await open;
    const recovery = h.actions.recoverPendingRun();
    await settle();
    h.double.take("run_workflow").reject({ code: "workflow_result_not_committed", message: "none" });
    await recovery;
    expect(en(h.store.getState().batchMessage)).toBe("Opened output for B-0.");
  });
});

describe("the Batch learnt by the recipe and project tabs", () => {
  const active = { activeBatch: { batchId: "B-1", recipeId: "line-a" }, lastBatch: null, recentBatches: [] };

  it("is stored when nothing overtook the fetch", async () => {
    const h = runHarness();
    const fetch = h.actions.refreshBatchWorkspace();
    h.double.take("get_batch_workspace").resolve(active);
    await fetch;
    expect(h.store.getState().batchWorkspace).toEqual(active);
  });

  it.each([
    ["a Batch end", async (h: ReturnType<typeof runHarness>) => void h.actions.endBatch()],
    ["a run", async (h: ReturnType<typeof runHarness>) => void h.actions.run()],
    ["the run tab's refresh", async (h: ReturnType<typeof runHarness>) => void h.actions.refreshReadiness()],
    ["another tab's fetch", async (h: ReturnType<typeof runHarness>) => void h.actions.refreshBatchWorkspace()],
  ])("is dropped when %s began meanwhile", async (_name, overtake) => {
    const h = runHarness();
    const fetch = h.actions.refreshBatchWorkspace();
    const first = h.double.take("get_batch_workspace");
    await overtake(h);
    await settle();
    // The later command's own workspace, when it asked for one, answers first: no Batch.
    for (const call of h.double.waiting("get_batch_workspace").filter((c) => c !== first)) call.resolve({ activeBatch: null, lastBatch: null, recentBatches: [] });
    for (const call of h.double.waiting("list_workflow_run_history")) call.resolve([]);
    await settle();
    first.resolve(active);
    await fetch;
    expect(h.store.getState().batchWorkspace?.activeBatch ?? null).toBeNull();
  });

  it("keeps the newer of two fetches when the older answers first", async () => {
    const h = runHarness();
    const older = h.actions.refreshBatchWorkspace();
    const newer = h.actions.refreshBatchWorkspace();
    const [first, second] = h.double.waiting("get_batch_workspace");
    first.resolve({ activeBatch: null, lastBatch: null, recentBatches: [] });
    await older;
    second.resolve(active);
    await newer;
    expect(h.store.getState().batchWorkspace).toEqual(active);
  });

  it("is not asked for while a run is under way", async () => {
    const h = runHarness();
    void h.actions.run();
    await settle();
    await h.actions.refreshBatchWorkspace();
    expect(h.double.sent("get_batch_workspace")).toHaveLength(0);
  });
});

describe("overview timer", () => {
  afterEach(() => vi.useRealTimers());

  it("asks 150 ms after the last change and drops the answer of an older ask", async () => {
    vi.useFakeTimers();
    const asks: { stale: boolean; resolve: (v: unknown) => void }[] = [];
    const answers: unknown[] = [];
    const timer = createOverviewTimer(
      (_recipe, stale) => new Promise((resolve) => asks.push({ stale, resolve })),
      (o) => answers.push(o),
      () => {},
    );
    const recipe = storedRecipe();
    timer.changed(recipe, false, true);
    vi.advanceTimersByTime(149);
    timer.changed(recipe, true, true);
    vi.advanceTimersByTime(149);
    expect(asks).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(asks.map((a) => a.stale)).toEqual([true]);
    timer.changed(recipe, false, true);
    vi.advanceTimersByTime(150);
    asks[0].resolve("old");
    asks[1].resolve("new");
    await vi.runAllTimersAsync();
    expect(answers).toEqual(["new"]);
    timer.changed(null, false, true);
    timer.changed(recipe, false, false);
    vi.advanceTimersByTime(500);
    expect(asks).toHaveLength(2);
  });
});

describe("derived run texts", () => {
  const recipe = storedRecipe();
  it.each([
    ["the result of the loaded recipe", runResult(), false, false],
    ["another revision", runResult({ recipeRevision: 2 }), false, true],
    ["another recipe", runResult({ recipeId: "other" }), false, true],
    ["another frame source", runResult({ frameSource: "USB camera" }), false, true],
    ["unsaved recipe changes", runResult(), true, true],
  ])("stale with %s", (_case, result, unsaved, stale) => {
    expect(resultIsStale(result, recipe, "Synthetic camera", unsaved)).toBe(stale);
  });

  it("no result is never stale", () => {
    expect(resultIsStale(null, recipe, "Synthetic camera", true)).toBe(false);
  });

  const inspection = (decision: string) => ({ decision, roiCount: 3, ngCount: 1, failedCount: 2, roiResults: [] }) as unknown as WorkflowRunResult["inspectionResult"];
  const doubtful = {
    results: [{ toolId: "t", toolName: "Gap", status: "warning", quality: { level: "check", score: 0.5 }, message: "", values: [], diagnostics: { trustworthiness: { status: "warning", mainIssue: "Weak edge.", nextAction: "Add light." } } }],
  } as unknown as WorkflowRunResult["autoMeasurementResult"];
  it.each([
    ["an error", runResult({ errorMessage: "Capture failed.", overallStatus: "error" }), "Capture failed.", "Capture failed.", "Correct the main issue and run again."],
    ["all ROIs ok", runResult({ inspectionResult: inspection("ok") }), "All 3 ROI results are within the difference threshold.", "-", "Continue or review saved outputs."],
    ["an NG ROI", runResult({ inspectionResult: inspection("ng"), overallStatus: "failed" }), "1 of 3 ROI results exceed the difference threshold.", "-", "Correct the main issue and run again."],
    ["failed ROIs", runResult({ inspectionResult: inspection("failed"), overallStatus: "warning" }), "2 of 3 ROI results failed.", "-", "Review warnings before the next run."],
    ["a warning step", runResult({ overallStatus: "warning", stepResults: [{ stepIndex: 0, stepName: "report", status: "warning", message: "PDF skipped.", durationMs: 1 }] }), "Workflow completed.", "PDF skipped.", "Review warnings before the next run."],
    ["a doubtful tool", runResult({ overallStatus: "warning", autoMeasurementResult: doubtful }), "Workflow completed.", "Weak edge.", "Add light."],
  ])("%s", (_case, result, summary, issue, next) => {
    expect(en(workflowInspectionSummary(result))).toBe(summary);
    expect(workflowMainIssue(result)).toBe(issue);
    expect(workflowNextAction(result, false)).toBe(next);
    expect(workflowNextAction(result, true)).toBe("Run Workflow again.");
  });

  it.each([
    ["finished", runResult(), "0.45 s", "TIMING PROFILE · steps 350 ms · native overhead 100 ms"],
    ["unfinished", runResult({ finishedAtMs: null }), "IN PROGRESS", "TIMING PROFILE · in progress"],
    ["finished before it started", runResult({ finishedAtMs: 10 }), "IN PROGRESS", "TIMING PROFILE · in progress"],
    ["steps longer than the run", runResult({ finishedAtMs: 1200 }), "0.20 s", "TIMING PROFILE · steps 350 ms · native overhead 0 ms"],
  ])("duration when %s", (_case, result, duration, profile) => {
    expect(workflowDuration(result)).toBe(duration);
    expect(en(workflowTimingProfile(result))).toBe(profile);
  });

  it.each([
    [{ inspectionResult: "", autoMeasurementToolCount: 0, firstMeasurementValue: null, message: "Passed." }, "No inspection · No auto measurement · Passed."],
    [{ inspectionResult: "OK", autoMeasurementToolCount: 2, autoMeasurementOkCount: 1, autoMeasurementNgCount: 1, firstToolName: "", firstMeasurementValue: 1.23456, firstMeasurementUnit: "mm", firstMeasurementStatus: "", firstMeasurementQuality: "good" }, "OK · Auto 1 OK · 1 NG · 0 warning · 0 error · Measurement 1.235 mm · Not evaluated · good"],
  ])("batch run item %#", (item, text) => {
    const base = { runId: "r", startedAtMs: 0, workflowStatus: "passed", autoMeasurementOkCount: 0, autoMeasurementNgCount: 0, autoMeasurementWarningCount: 0, autoMeasurementErrorCount: 0, firstToolName: "", firstMeasurementUnit: "", firstMeasurementStatus: "", firstMeasurementQuality: "", message: "" };
    expect(batchRunItemSummary({ ...base, ...item } as never).map(en).join(" · ")).toBe(text);
  });

  // The inspection result opens the item, as the record writes it ("ok") or upper-cased.
  it.each([
    ["ok", "ok", "合格"],
    ["ng", "ng", "不合格"],
    ["OK", "OK", "合格"],
    ["failed", "failed", "失败"],
  ])("a batch run item's inspection result %s is the status word of the display language", (inspectionResult, english, chinese) => {
    const item = { runId: "r", startedAtMs: 0, workflowStatus: "passed", inspectionResult, autoMeasurementToolCount: 0, autoMeasurementOkCount: 0, autoMeasurementNgCount: 0, autoMeasurementWarningCount: 0, autoMeasurementErrorCount: 0, firstToolName: "", firstMeasurementValue: null, firstMeasurementUnit: "", firstMeasurementStatus: "", firstMeasurementQuality: "", message: "" };
    const shown = (tag: string) => batchRunItemSummary(item, (status) => statusWord(tag, status)).map((m) => showMessage(tag, m));
    expect([shown("en")[0], shown("zh-CN")[0]]).toEqual([english, chinese]);
  });

  it("a batch run item in Chinese names the record's status and quality words in Chinese too", () => {
    const item = { runId: "r", startedAtMs: 0, workflowStatus: "passed", inspectionResult: "NG", autoMeasurementToolCount: 1, autoMeasurementOkCount: 0, autoMeasurementNgCount: 1, autoMeasurementWarningCount: 0, autoMeasurementErrorCount: 0, firstToolName: "Gap 1", firstMeasurementValue: 2, firstMeasurementUnit: "mm", firstMeasurementStatus: "not-evaluated", firstMeasurementQuality: "fair", message: "" };
    const parts = batchRunItemSummary(item, (status) => statusWord("zh-CN", status)).map((m) => showMessage("zh-CN", m));
    expect(parts.join(" · ")).toBe("不合格 · 自动 0 个合格 · 1 个不合格 · 0 个警告 · 0 个错误 · Gap 1 2.000 mm · 未评估 · 一般");
  });
});

describe("the workflow tree and result lines", () => {
  const node = (nodeId: string, children: WorkflowOverviewNode[] = [], changes: Partial<WorkflowOverviewNode> = {}): WorkflowOverviewNode => ({
    nodeId,
    title: nodeId,
    status: "ready",
    description: "",
    message: "",
    parameters: [],
    children,
    ...changes,
  });

  it("lists the nodes depth first with their depth", () => {
    const rows = workflowTreeRows([node("capture", [node("frame")]), node("inspect", [node("roi", [node("alignment")])])]);
    expect(rows.map((r) => `${r.node.nodeId}@${r.depth}`)).toEqual(["capture@0", "frame@1", "inspect@0", "roi@1", "alignment@2"]);
  });

  it.each([
    ["description and parameters", { description: "Compares each ROI.", parameters: ["ROIs: 2", "Threshold: 5%"] }, "Compares each ROI.\nROIs: 2\nThreshold: 5%"],
    ["parameters alone", { parameters: ["ROIs: 2"] }, "ROIs: 2"],
    ["nothing", {}, ""],
  ])("a tooltip of %s", (_case, changes, tooltip) => {
    expect(nodeTooltip(node("n", [], changes))).toBe(tooltip);
  });

  it.each([
    ["cannot-run", "CANNOT RUN"],
    ["ready", "READY"],
    [undefined, "NO RECIPE"],
  ])("readiness %s reads %s", (status, text) => {
    expect(readinessStatusText(status)).toBe(text);
  });

  it("shows an ROI's difference and threshold with three decimals", () => {
    const r = { differencePercent: 0.12345, thresholdPercent: 5 } as ReferenceRoiInspectionResult;
    expect(roiPercentText(r)).toBe("0.123% / 5.000%");
  });
});

describe("the run card's tool line", () => {
  const value = (label: string, tolerance: Partial<AutoMeasurementToleranceResult> = {}): AutoMeasurementValue => ({
    label,
    pixels: 400,
    millimeters: 40,
    value: 40,
    unit: "mm",
    tolerance: { configured: false, status: "not-evaluated", mode: null, lowerLimit: null, upperLimit: null, unit: "mm", message: "", ...tolerance },
  });
  const judged = (label: string, status: string, lowerLimit: number | null, upperLimit: number | null, unit = "mm") =>
    value(label, { configured: true, status, mode: "min-max", lowerLimit, upperLimit, unit });
  const tool = (values: AutoMeasurementValue[], quality: [string, number] = ["good", 0.9], confidence = "good", trust = "good") => {
    const r = toolResult("auto-tool-1", "ok");
    r.values = values;
    r.quality = { ...r.quality, level: quality[0], score: quality[1] };
    r.diagnostics.confidence.level = confidence;
    r.diagnostics.trustworthiness.status = trust;
    return r;
  };

  it.each([
    [
      "one value judged, one only measured",
      tool([judged("Width", "ok", 39.5, 40.5), value("Height")]),
      "QUALITY GOOD 0.90 · Width 39.500…40.500 mm OK · CONFIDENCE GOOD · TRUST GOOD",
      "质量 良好 0.90 · 宽度 39.500…40.500 mm 合格 · 置信度 良好 · 可信度 良好",
    ],
    [
      "no value judged",
      tool([value("Distance")], ["poor", 0.125], "check", "warning"),
      "QUALITY POOR 0.13 · MEASURE ONLY · CONFIDENCE CHECK · TRUST WARNING",
      "质量 较差 0.13 · 仅测量 · 置信度 需检查 · 可信度 警告",
    ],
    [
      "no values at all",
      tool([], ["invalid", 0], "unknown", "not-evaluated"),
      "QUALITY INVALID 0.00 · MEASURE ONLY · CONFIDENCE UNKNOWN · TRUST NOT EVALUATED",
      "质量 无效 0.00 · 仅测量 · 置信度 未知 · 可信度 未评估",
    ],
    [
      "a millimetre tolerance without calibration, its limits unknown",
      tool([judged("Diameter", "not-evaluated", null, null)], ["fair", 0.5]),
      "QUALITY FAIR 0.50 · Diameter -…- mm NOT EVALUATED · CONFIDENCE GOOD · TRUST GOOD",
      "质量 一般 0.50 · 直径 -…- mm 未评估 · 置信度 良好 · 可信度 良好",
    ],
    [
      "two values judged, in pixels",
      tool([judged("Width", "ng", 10.12345, 12.5, "px"), judged("Height", "ok", 0, 8.0004, "px")]),
      "QUALITY GOOD 0.90 · Width 10.123…12.500 px NG · Height 0.000…8.000 px OK · CONFIDENCE GOOD · TRUST GOOD",
      "质量 良好 0.90 · 宽度 10.123…12.500 px 不合格 · 高度 0.000…8.000 px 合格 · 置信度 良好 · 可信度 良好",
    ],
  ])("%s", (_case, result, english, chinese) => {
    expect(showMessage("en", workflowToolLine(result))).toBe(english);
    expect(showMessage("zh-CN", workflowToolLine(result))).toBe(chinese);
  });
});

describe("the last batch of the loaded recipe", () => {
  const recipe = storedRecipe();
  const batch = (batchId: string, recipeId = recipe.recipeId) => ({ batchId, recipeId }) as BatchSessionInfo;
  it.each([
    ["no workspace", null, null],
    ["another recipe's batch", { activeBatch: null, lastBatch: batch("b1", "other"), recentBatches: [] }, null],
    ["a completed batch", { activeBatch: null, lastBatch: batch("b1"), recentBatches: [] }, "b1"],
    ["the batch still active", { activeBatch: batch("b2"), lastBatch: batch("b2"), recentBatches: [] }, null],
  ] as const)("with %s", (_case, workspace, shown) => {
    expect(lastBatchOfRecipe(workspace as BatchWorkspaceSnapshot | null, recipe)?.batchId ?? null).toBe(shown);
  });
});

describe("the completed batch shown as the last one", () => {
  const recipe = storedRecipe();
  const session = (batchId: string, recipeId = recipe.recipeId) => ({ batchId, recipeId, status: "completed" }) as BatchSessionInfo;
  const summary = (batchId: string, status = "completed", recipeId = recipe.recipeId) => ({ batchId, recipeId, status }) as BatchSessionSummary;
  // The recent batches come newest first.
  it.each([
    ["the last batch, completed", { activeBatch: null, lastBatch: session("b1"), recentBatches: [summary("b1")] }, ["session", "b1"]],
    [
      "a second batch active, the first completed among the recent ones",
      { activeBatch: session("b2"), lastBatch: session("b2"), recentBatches: [summary("b2", "active"), summary("b1"), summary("b0")] },
      ["summary", "b1"],
    ],
    [
      "a second batch active, with only another recipe's completed one",
      { activeBatch: session("b2"), lastBatch: session("b2"), recentBatches: [summary("b2", "active"), summary("x1", "completed", "other")] },
      null,
    ],
    ["a first batch active", { activeBatch: session("b1"), lastBatch: null, recentBatches: [summary("b1", "active")] }, null],
    ["the last batch another recipe's, this one's completed before it", { activeBatch: null, lastBatch: session("x1", "other"), recentBatches: [summary("x1", "completed", "other"), summary("b1")] }, ["summary", "b1"]],
  ] as const)("with %s", (_case, workspace, shown) => {
    const found = lastCompletedBatch(workspace as unknown as BatchWorkspaceSnapshot, recipe);
    expect(found ? [found.kind, found.batch.batchId] : null).toEqual(shown);
  });

  it("of a summary, the figures it holds, the automatic ones read -", () => {
    const counts = { totalCount: 6, passCount: 4, failCount: 1, warningCount: 1, errorCount: 0, passRate: 66.666 };
    expect(batchCardFigures({ kind: "summary", batch: { ...summary("b1"), ...counts } })).toEqual([
      ["TOTAL", "6"],
      ["PASS", "4"],
      ["FAIL", "1"],
      ["WARNING", "1"],
      ["ERROR", "0"],
      ["PASS RATE", "66.7%"],
      ["AUTO OK", "-"],
      ["AUTO NG", "-"],
      ["AUTO OK RATE", "-"],
    ]);
    const auto = { okCount: 3, ngCount: 1, okRate: 75 };
    expect(batchCardFigures({ kind: "session", batch: { ...session("b1"), ...counts, autoMeasurementSummary: auto } as BatchSessionInfo }).slice(6)).toEqual([
      ["AUTO OK", "3"],
      ["AUTO NG", "1"],
      ["AUTO OK RATE", "75.0%"],
    ]);
  });
});
