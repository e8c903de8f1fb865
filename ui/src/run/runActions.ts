// What the run station does, composed from its modules: the workflow run and its recovery
// (workflowRunActions), the Batch (batchActions) and the job report (jobReportActions). This file
// holds the port they share and the overview timer.
import type { CommandGateway } from "../gateway/commandGateway";
import type { RecipeDocument, WorkflowOverview, WorkflowRunResult } from "../gateway/libraryRecords";
import type { DeferredMessage } from "../i18n/messages";
import type { PanelStore } from "../kit/panelStore";
import { endBatch, openBatchOutput, openBatchRunOutput, openWorkflowRunOutput, refreshBatchWorkspace, startBatch } from "./batchActions";
import { exportJobReport, openJobReport } from "./jobReportActions";
import { createRunContext } from "./runContext";
import type { RunAction, RunState } from "./runState";
import { clearResult, reconcileRun, recoverPendingRun, refreshReadiness, runRecipe } from "./workflowRunActions";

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
  // Nothing is left to recover: a message of another tab that asked for the recovery goes.
  recoveryAnswered: () => void;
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

export function createRunActions(port: RunPort, store: RunStore) {
  const ctx = createRunContext(port, store);
  return {
    refreshReadiness: () => refreshReadiness(ctx),
    refreshBatchWorkspace: () => refreshBatchWorkspace(ctx),
    run: () => runRecipe(ctx),
    recoverPendingRun: () => recoverPendingRun(ctx),
    reconcile: () => reconcileRun(ctx),
    startBatch: () => startBatch(ctx),
    endBatch: () => endBatch(ctx),
    openBatchOutput: (batchId: string) => openBatchOutput(ctx, batchId),
    openBatchRunOutput: (batchId: string, runId: string) => openBatchRunOutput(ctx, batchId, runId),
    openWorkflowRunOutput: (runId: string) => openWorkflowRunOutput(ctx, runId),
    exportJobReport: () => exportJobReport(ctx),
    openJobReport: () => openJobReport(ctx),
    clearResult: () => clearResult(ctx),
    isRunInFlight: () => ctx.counts.runsInFlight > 0,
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
