// What the run station does. Every run carries an operation id reserved in the pending store
// before the core is called, so that a run cut off by a crash is recovered and never run twice;
// ids leave the store only once their result was received or the core said it needs no recovery.
import type { CommandGateway } from "../gateway/commandGateway";
import type {
  BatchSessionInfo,
  BatchWorkspaceSnapshot,
  RecipeDocument,
  WorkflowOverview,
  WorkflowReconciliationReceipt,
  WorkflowRunHistoryItem,
  WorkflowRunResult,
} from "../gateway/libraryRecords";
import { commandErrorCode, isAlreadyReconciledError, isBatchBindingError, isOutcomeAmbiguousError, mapCommandError } from "../i18n/commandErrors";
import { deferred, nested, type DeferredMessage } from "../i18n/messages";
import type { PanelStore } from "../kit/panelStore";
import { newBusyToken } from "../kit/libraryPort";
import type { JobReportReceipt, RunAction, RunState } from "./runState";
import { resultIsStale } from "./runRules";

export type RunGateway = Pick<
  CommandGateway,
  | "getWorkflowOverview"
  | "listWorkflowRunHistory"
  | "getBatchWorkspace"
  | "runWorkflow"
  | "acknowledgeWorkflowOperation"
  | "reconcileWorkflowOperation"
  | "startBatch"
  | "endBatch"
  | "openBatchOutput"
  | "openBatchRunOutput"
  | "openWorkflowRunOutput"
  | "exportJobReport"
  | "openReportOutput"
>;

export interface PendingOperations {
  reserveWorkflowOperation: (recipe: RecipeDocument) => Promise<{ operationId: string; reused: boolean }>;
  removeWorkflowOperation: (operationId: string) => Promise<void>;
}

export interface RunPort {
  gateway: RunGateway;
  operations: PendingOperations;
  shared: { workspaceEpoch: number };
  loadedRecipe: () => RecipeDocument | null;
  recipeUnsaved: () => boolean;
  currentFrameReady: () => boolean;
  fingerprint: () => string;
  frameSourceName: () => string;
  setGlobalError: (message: DeferredMessage | null) => void;
  applyWorkspaceResults: (result: WorkflowRunResult) => void;
  // The workspace results the job report combines; null members where there is none.
  jobReportInputs: () => {
    projectName: string;
    inspectionResult: unknown;
    manualMeasurementResults: unknown[];
    autoMeasurementResult: unknown;
    inspectionArtifacts: unknown;
    manualMeasurementArtifacts: unknown;
  };
  formatDateTime: (ms: number) => string;
}

export type RunStore = PanelStore<RunState, RunAction>;

const storeText = (error: unknown) => (error instanceof Error ? error.message : mapCommandError(error));
const notCommitted = (error: unknown) => commandErrorCode(error) === "workflow_result_not_committed";
const runningText = "Running Validate → Preview → Capture → branches → Save…";

export function createRunActions(port: RunPort, store: RunStore) {
  const state = store.getState;
  const change = (c: Partial<RunState>) => store.dispatch({ type: "changed", change: c as never });
  let runsInFlight = 0;
  let runStarts = 0;

  async function holding<T>(kind: "workflowTokens" | "batchTokens" | "jobReportTokens", work: () => Promise<T>): Promise<T> {
    const token = newBusyToken();
    store.dispatch({ type: "tokenTaken", kind, token });
    try {
      return await work();
    } finally {
      store.dispatch({ type: "tokenReleased", kind, token });
    }
  }
  const stale = () => resultIsStale(state().result, port.loadedRecipe(), port.frameSourceName(), port.recipeUnsaved());
  const workflowError = (text: DeferredMessage) => {
    port.setGlobalError(text);
    change({ workflowMessage: text });
  };

  async function refreshReadiness() {
    if (runsInFlight > 0) return;
    const startsBefore = runStarts;
    await holding("workflowTokens", async () => {
      port.setGlobalError(null);
      try {
        const [history, batchWorkspace] = await Promise.all([
          port.gateway.listWorkflowRunHistory() as Promise<WorkflowRunHistoryItem[]>,
          port.gateway.getBatchWorkspace() as Promise<BatchWorkspaceSnapshot>,
        ]);
        if (runStarts !== startsBefore) return;
        change({ batchWorkspace });
        const recipe = port.loadedRecipe();
        if (!recipe) {
          change({ overview: null, history, workflowMessage: "Load a saved recipe before running the workflow." });
          return;
        }
        const overview = (await port.gateway.getWorkflowOverview(recipe, stale())) as WorkflowOverview;
        if (runStarts !== startsBefore) return;
        change({
          overview,
          history,
          workflowMessage: deferred("{status} · {summary}", {
            status: deferred(overview.readiness.status.toUpperCase(), {}),
            summary: deferred(overview.readiness.summary, {}),
          }),
        });
      } catch (error) {
        if (runStarts === startsBefore) workflowError(mapCommandError(error));
      }
    });
  }

  async function acknowledge(operationId: string, recipe: RecipeDocument): Promise<unknown> {
    try {
      await port.gateway.acknowledgeWorkflowOperation({ operationId, recipe });
      return null;
    } catch (error) {
      return error ?? new Error("acknowledgement state is unavailable");
    }
  }

  async function failure(error: unknown, sentId: string, recoverOnly: boolean, recipe: RecipeDocument) {
    if (recoverOnly && notCommitted(error)) {
      try {
        await port.operations.removeWorkflowOperation(sentId);
        change({
          batchRecoveryNeeded: false,
          workflowMessage:
            "No saved result was found for the pending run. Nothing was recovered or newly inspected. You can start a new run when ready.",
        });
        return;
      } catch {
        // The id stays; the error is reported as any other below.
      }
    }
    const ambiguous = isOutcomeAmbiguousError(error);
    if (ambiguous) change({ reconciliationTarget: { requestedOperationId: sentId, recipe } });
    const binding = isBatchBindingError(error);
    const reconciled = isAlreadyReconciledError(error);
    let text: DeferredMessage = mapCommandError(error);
    if (binding || reconciled) {
      let acknowledgeError: unknown = null;
      try {
        await port.operations.removeWorkflowOperation(sentId);
      } catch (removal) {
        acknowledgeError = removal;
      }
      if (acknowledgeError === null) acknowledgeError = await acknowledge(sentId, recipe);
      text =
        acknowledgeError === null
          ? deferred(
              reconciled
                ? "{reason} The reconciled retry identifier was acknowledged. Run again only if a new physical inspection is required."
                : "{reason} The committed retry identifier was acknowledged. Run again to start a new physical inspection for the current Batch context.",
              { reason: nested(text) },
            )
          : deferred("{reason} Caller acknowledgement could not be completed: {detail}. No new physical inspection can start until acknowledgement succeeds.", {
              reason: nested(text),
              detail: deferred(storeText(acknowledgeError), {}),
            });
    }
    if (ambiguous) text = deferred("{reason} Check the physical outcome, then choose Reconcile unresolved outcome before another run.", { reason: nested(text) });
    workflowError(text);
  }

  async function run(recovery: boolean) {
    if (!recovery && !port.currentFrameReady()) {
      workflowError("Wait for the resumed live frame before running Workflow.");
      return;
    }
    const recipe = port.loadedRecipe();
    if (!recipe) {
      workflowError("Load and save a recipe before running.");
      return;
    }
    if (!recovery && port.recipeUnsaved()) {
      workflowError("Save the current recipe changes before running Workflow.");
      return;
    }
    const fingerprint = port.fingerprint();
    const epoch = port.shared.workspaceEpoch;
    const unsavedAtStart = port.recipeUnsaved();
    runsInFlight += 1;
    runStarts += 1;
    try {
      await holding("workflowTokens", async () => {
        port.setGlobalError(null);
        change({ workflowMessage: "Preparing Workflow operation…" });
        let reserved: { operationId: string; reused: boolean };
        try {
          reserved = await port.operations.reserveWorkflowOperation(recipe);
        } catch (error) {
          workflowError(storeText(error));
          return;
        }
        let operationId = reserved.operationId;
        let recoverOnly = recovery || reserved.reused;
        change({
          workflowMessage: recoverOnly ? "Checking the pending Workflow result; no new inspection is being started…" : runningText,
        });
        let result: WorkflowRunResult;
        try {
          try {
            result = (await port.gateway.runWorkflow({ operationId, recipe, recoverOnly })) as WorkflowRunResult;
          } catch (error) {
            if (recovery || !reserved.reused || !notCommitted(error)) throw error;
            // The pending attempt never committed: it is safe to start a new physical run.
            try {
              await port.operations.removeWorkflowOperation(operationId);
              const fresh = await port.operations.reserveWorkflowOperation(recipe);
              if (fresh.reused) {
                workflowError("Workflow could not reserve a fresh operation. No new inspection was started.");
                return;
              }
              operationId = fresh.operationId;
            } catch (storeError) {
              workflowError(storeText(storeError));
              return;
            }
            recoverOnly = false;
            change({ workflowMessage: runningText });
            result = (await port.gateway.runWorkflow({ operationId, recipe, recoverOnly })) as WorkflowRunResult;
          }
        } catch (error) {
          await failure(error, operationId, recoverOnly, recipe);
          return;
        }
        const changedDuringRun = unsavedAtStart || fingerprint !== port.fingerprint() || epoch !== port.shared.workspaceEpoch;
        const sameRecipe = result.recipeId === recipe.recipeId && result.recipeRevision === recipe.revision;
        const recovered = recoverOnly || result.operationId !== operationId || !sameRecipe;
        change({ result, resultRecovered: recovered });
        if (!changedDuringRun && !recovered && sameRecipe) port.applyWorkspaceResults(result);
        const [overview, history, batchWorkspace] = await Promise.allSettled([
          port.gateway.getWorkflowOverview(recipe, changedDuringRun),
          port.gateway.listWorkflowRunHistory(),
          port.gateway.getBatchWorkspace(),
        ]);
        if (overview.status === "fulfilled") change({ overview: overview.value as WorkflowOverview });
        if (history.status === "fulfilled") change({ history: history.value as WorkflowRunHistoryItem[] });
        if (batchWorkspace.status === "fulfilled") change({ batchWorkspace: batchWorkspace.value as BatchWorkspaceSnapshot });
        let acknowledgeText: DeferredMessage | null = null;
        try {
          await port.operations.removeWorkflowOperation(operationId);
          if (result.operationId !== operationId) await port.operations.removeWorkflowOperation(result.operationId);
          await port.gateway.acknowledgeWorkflowOperation({ operationId: result.operationId, recipe });
        } catch (error) {
          acknowledgeText = storeText(error);
        }
        change({ batchRecoveryNeeded: false, reconciliationTarget: null });
        const path = result.outputFolder;
        change({
          workflowMessage: recovered
            ? deferred("Recovered a previous Workflow result; no new inspection ran. Review it, then run the current Recipe again. · {path}", { path })
            : changedDuringRun
              ? deferred(
                  "Workflow completed using the saved Recipe; changes made during the run were not included. Review the result before running again. · {path}",
                  { path },
                )
              : deferred("Workflow {status} · Steps: {count} · {path}", {
                  status: deferred(result.overallStatus.toUpperCase(), {}),
                  count: result.stepResults.length,
                  path,
                }),
        });
        if (acknowledgeText !== null) port.setGlobalError(acknowledgeText);
      });
    } finally {
      runsInFlight -= 1;
    }
  }

  async function reconcile() {
    const target = state().reconciliationTarget;
    if (!target) return;
    await holding("workflowTokens", async () => {
      port.setGlobalError(null);
      try {
        const receipt = (await port.gateway.reconcileWorkflowOperation({
          operationId: target.requestedOperationId,
          recipe: target.recipe,
        })) as WorkflowReconciliationReceipt;
        await port.operations.removeWorkflowOperation(target.requestedOperationId);
        if (receipt.operationId !== target.requestedOperationId) await port.operations.removeWorkflowOperation(receipt.operationId);
        await port.gateway.acknowledgeWorkflowOperation({ operationId: receipt.operationId, recipe: target.recipe });
        change({
          reconciliationTarget: null,
          workflowMessage: deferred(
            "Workflow operation {operationId} was explicitly reconciled at {time}. Run Workflow again only if a new physical inspection is required.",
            { operationId: receipt.operationId, time: port.formatDateTime(receipt.reconciledAtMs) },
          ),
        });
      } catch (error) {
        workflowError(storeText(error));
      }
    });
  }

  const batchError = (error: unknown) => {
    const blocked = commandErrorCode(error) === "workflow_operation_blocks_batch_transition";
    const text = blocked
      ? "A previous Workflow run needs recovery before changing the Batch. Load the Recipe used for that run, then choose Recover pending run below."
      : mapCommandError(error);
    if (blocked) change({ batchRecoveryNeeded: true });
    port.setGlobalError(text);
    change({ batchMessage: text });
  };

  async function fetchBatchWorkspace() {
    change({ batchWorkspace: (await port.gateway.getBatchWorkspace()) as BatchWorkspaceSnapshot });
  }

  return {
    refreshReadiness,
    run: () => run(false),
    recoverPendingRun: () => run(true),
    reconcile,
    async startBatch() {
      const recipe = port.loadedRecipe();
      if (!recipe || port.recipeUnsaved()) {
        change({ batchMessage: "Load and save a recipe before starting a batch." });
        return;
      }
      await holding("batchTokens", async () => {
        port.setGlobalError(null);
        change({ batchMessage: "Starting batch…" });
        try {
          const started = (await port.gateway.startBatch({ recipe })) as { batchId: string };
          change({ batchRecoveryNeeded: false });
          await fetchBatchWorkspace();
          change({ batchMessage: deferred("Batch {batchId} is active.", { batchId: started.batchId }) });
        } catch (error) {
          batchError(error);
        }
      });
    },
    async endBatch() {
      await holding("batchTokens", async () => {
        port.setGlobalError(null);
        change({ batchMessage: "Completing batch…" });
        try {
          // The core answers the last batch again when none is active, which would read as if this
          // page had completed a batch that another page ended: ask first whether one is active.
          await fetchBatchWorkspace();
          if (!store.getState().batchWorkspace?.activeBatch) {
            change({ batchMessage: "No active batch." });
            return;
          }
          const ended = (await port.gateway.endBatch()) as Pick<BatchSessionInfo, "batchId" | "passRate"> | null;
          change({ batchRecoveryNeeded: false });
          await fetchBatchWorkspace();
          change({
            batchMessage: ended
              ? deferred("Batch {batchId} completed with {passRate}% pass rate.", { batchId: ended.batchId, passRate: ended.passRate.toFixed(1) })
              : "No active batch.",
          });
        } catch (error) {
          batchError(error);
        }
      });
    },
    async openBatchOutput(batchId: string) {
      await holding("batchTokens", async () => {
        try {
          await port.gateway.openBatchOutput(batchId);
          change({ batchMessage: deferred("Opened output for {batchId}.", { batchId }) });
        } catch (error) {
          batchError(error);
        }
      });
    },
    async openBatchRunOutput(batchId: string, runId: string) {
      await holding("batchTokens", async () => {
        try {
          await port.gateway.openBatchRunOutput(batchId, runId);
          change({ batchMessage: deferred("Opened batch run {runId}.", { runId }) });
        } catch (error) {
          batchError(error);
        }
      });
    },
    async openWorkflowRunOutput(runId: string) {
      await holding("workflowTokens", async () => {
        try {
          await port.gateway.openWorkflowRunOutput(runId);
          change({ workflowMessage: deferred("Opened output for workflow run {runId}.", { runId }) });
        } catch (error) {
          workflowError(mapCommandError(error));
        }
      });
    },
    async exportJobReport() {
      const s = state();
      if (s.result && s.resultRecovered) {
        change({ jobReportMessage: "A recovered Workflow result cannot be combined with current workspace results. Run the current Recipe before exporting a Job Report." });
        return;
      }
      if (s.result && stale()) {
        change({ jobReportMessage: "The latest Workflow result belongs to an older setup. Run the current Recipe before exporting a Job Report." });
        return;
      }
      const inputs = port.jobReportInputs();
      if (!inputs.inspectionResult && inputs.manualMeasurementResults.length === 0 && !inputs.autoMeasurementResult && !s.result) {
        change({ jobReportMessage: "Run Inspection, Manual Measurement, Auto Measurement, or Workflow before exporting a Job Report." });
        return;
      }
      const epoch = port.shared.workspaceEpoch;
      await holding("jobReportTokens", async () => {
        port.setGlobalError(null);
        change({ jobReportMessage: "Exporting unified Job Report…" });
        const result = s.result;
        try {
          const receipt = (await port.gateway.exportJobReport({
            projectName: inputs.projectName,
            frameSource: port.frameSourceName(),
            inspectionResult: inputs.inspectionResult,
            manualMeasurementResults: inputs.manualMeasurementResults,
            autoMeasurementResult: inputs.autoMeasurementResult,
            workflowResult: result
              ? {
                  runId: result.runId,
                  recipeName: result.recipeName,
                  overallStatus: result.overallStatus,
                  outputFolder: result.outputFolder,
                  reportId: result.reportArtifacts?.reportId ?? null,
                }
              : null,
            inspectionArtifacts: inputs.inspectionArtifacts,
            manualMeasurementArtifacts: inputs.manualMeasurementArtifacts,
            includePdf: true,
            includeCsv: true,
          })) as JobReportReceipt;
          if (epoch !== port.shared.workspaceEpoch) return;
          change({ jobReport: receipt, jobReportMessage: deferred("Unified Job Report exported · {path}", { path: receipt.outputFolder }) });
        } catch (error) {
          if (epoch !== port.shared.workspaceEpoch) return;
          const text = mapCommandError(error);
          port.setGlobalError(text);
          change({ jobReportMessage: text });
        }
      });
    },
    async openJobReport() {
      const report = state().jobReport;
      if (!report) return;
      try {
        await port.gateway.openReportOutput("job", report.reportId);
      } catch (error) {
        port.setGlobalError(mapCommandError(error));
      }
    },
    // Cleared with the results it describes: a recipe load or a change of frame source.
    clearResult() {
      change({ result: null, resultRecovered: false, jobReport: null });
    },
    isRunInFlight: () => runsInFlight > 0,
  };
}

export type RunActions = ReturnType<typeof createRunActions>;

// Asks for the overview 150 ms after the last change; a newer change cancels the call and makes
// the answer of an older one be dropped.
export function createOverviewTimer(
  ask: (recipe: RecipeDocument, stale: boolean) => Promise<unknown>,
  onAnswer: (overview: WorkflowOverview) => void,
  onError: (error: unknown) => void,
  schedule: { set: (fn: () => void, ms: number) => unknown; clear: (handle: unknown) => void } = {
    set: (fn, ms) => setTimeout(fn, ms),
    clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  },
) {
  let generation = 0;
  let handle: unknown = null;
  return {
    changed(recipe: RecipeDocument | null, stale: boolean, tabShown: boolean) {
      generation += 1;
      if (handle !== null) schedule.clear(handle);
      handle = null;
      if (!recipe || !tabShown) return;
      const mine = generation;
      handle = schedule.set(() => {
        handle = null;
        ask(recipe, stale).then(
          (overview) => {
            if (mine === generation) onAnswer(overview as WorkflowOverview);
          },
          (error) => {
            if (mine === generation) onError(error);
          },
        );
      }, 150);
    },
    stop() {
      generation += 1;
      if (handle !== null) schedule.clear(handle);
      handle = null;
    },
  };
}
