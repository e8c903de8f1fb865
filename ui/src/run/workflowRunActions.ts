// The workflow run and its recovery. Every run carries an operation id reserved in the pending
// store before the core is called, so that a run cut off by a crash is recovered and never run
// twice; ids leave the store only once their result was received or the core said it needs no
// recovery. An outcome the core cannot vouch for waits for the operator's reconcile.
import type {
  BatchWorkspaceSnapshot,
  RecipeDocument,
  WorkflowOverview,
  WorkflowReconciliationReceipt,
  WorkflowRunHistoryItem,
  WorkflowRunResult,
} from "../gateway/libraryRecords";
import { commandErrorCode, isAlreadyReconciledError, isBatchBindingError, isOutcomeAmbiguousError, mapCommandError } from "../i18n/commandErrors";
import { deferred, nested, statusMessage, type DeferredMessage } from "../i18n/messages";
import { stationControl } from "../kit/stationControls";
import { outcomeUnresolved, recoveryAnswered, stepAfterRecovery } from "./batchActions";
import { holding, staleResult, storeText, workflowError, type FocusAfter, type RunContext } from "./runContext";

const notCommitted = (error: unknown) => commandErrorCode(error) === "workflow_result_not_committed";
const runningText = "Running Validate → Preview → Capture → branches → Save…";

export async function refreshReadiness(ctx: RunContext) {
  if (ctx.counts.runsInFlight > 0) return;
  const startsBefore = ctx.counts.runStarts;
  await holding(ctx, "workflowTokens", async () => {
    ctx.port.setGlobalError(null);
    try {
      const [history, batchWorkspace] = await Promise.all([
        ctx.port.gateway.listWorkflowRunHistory() as Promise<WorkflowRunHistoryItem[]>,
        ctx.port.gateway.getBatchWorkspace() as Promise<BatchWorkspaceSnapshot>,
      ]);
      if (ctx.counts.runStarts !== startsBefore) return;
      ctx.change({ batchWorkspace });
      const recipe = ctx.port.loadedRecipe();
      if (!recipe) {
        ctx.change({ overview: null, history, workflowMessage: "Load a saved recipe before running the workflow." });
        return;
      }
      const overview = (await ctx.port.gateway.getWorkflowOverview(recipe, staleResult(ctx))) as WorkflowOverview;
      if (ctx.counts.runStarts !== startsBefore) return;
      ctx.change({
        overview,
        history,
        workflowMessage: deferred("{status} · {summary}", {
          status: statusMessage(overview.readiness.status),
          summary: deferred(overview.readiness.summary, {}),
        }),
      });
    } catch (error) {
      if (ctx.counts.runStarts === startsBefore) workflowError(ctx, mapCommandError(error));
    }
  });
}

export async function acknowledgeRun(ctx: RunContext, operationId: string, recipe: RecipeDocument): Promise<unknown> {
  try {
    await ctx.port.gateway.acknowledgeWorkflowOperation({ operationId, recipe });
    return null;
  } catch (error) {
    return error ?? new Error("acknowledgement state is unavailable");
  }
}

async function reportRunFailure(ctx: RunContext, focus: FocusAfter, error: unknown, sentId: string, recoverOnly: boolean, recipe: RecipeDocument) {
  if (recoverOnly && notCommitted(error)) {
    try {
      await ctx.port.operations.removeWorkflowOperation(sentId);
      focus.moveTo(stepAfterRecovery(ctx));
      recoveryAnswered(ctx);
      ctx.change({
        workflowMessage:
          "No saved result was found for the pending run. Nothing was recovered or newly inspected. You can start a new run when ready.",
      });
      return;
    } catch {
      // The id stays; the error is reported as any other below.
    }
  }
  const ambiguous = isOutcomeAmbiguousError(error);
  if (ambiguous) {
    ctx.change({ reconciliationTarget: { requestedOperationId: sentId, recipe } });
    outcomeUnresolved(ctx);
    // The reconcile is the one step left: brought into view with the focus, not left above.
    focus.moveTo(stationControl.reconcile);
  }
  const binding = isBatchBindingError(error);
  const reconciled = isAlreadyReconciledError(error);
  let text: DeferredMessage = mapCommandError(error);
  if (binding || reconciled) {
    let acknowledgeError: unknown = null;
    try {
      await ctx.port.operations.removeWorkflowOperation(sentId);
    } catch (removal) {
      acknowledgeError = removal;
    }
    if (acknowledgeError === null) acknowledgeError = await acknowledgeRun(ctx, sentId, recipe);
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
  workflowError(ctx, text);
}

async function runOnce(ctx: RunContext, recovery: boolean) {
  if (!recovery && !ctx.port.currentFrameReady()) {
    workflowError(ctx, "Wait for the resumed live frame before running Workflow.");
    return;
  }
  const recipe = ctx.port.loadedRecipe();
  if (!recipe) {
    workflowError(ctx, "Load and save a recipe before running.");
    return;
  }
  if (!recovery && ctx.port.recipeUnsaved()) {
    workflowError(ctx, "Save the current recipe changes before running Workflow.");
    return;
  }
  const fingerprint = ctx.port.fingerprint();
  const epoch = ctx.port.shared.workspaceEpoch;
  const unsavedAtStart = ctx.port.recipeUnsaved();
  ctx.counts.runsInFlight += 1;
  ctx.counts.runStarts += 1;
  try {
    await holding(ctx, "workflowTokens", async (focus) => {
      ctx.port.setGlobalError(null);
      ctx.change({ workflowMessage: "Preparing Workflow operation…" });
      let reserved: { operationId: string; reused: boolean };
      try {
        reserved = await ctx.port.operations.reserveWorkflowOperation(recipe);
      } catch (error) {
        workflowError(ctx, storeText(error));
        return;
      }
      let operationId = reserved.operationId;
      let recoverOnly = recovery || reserved.reused;
      ctx.change({
        workflowMessage: recoverOnly ? "Checking the pending Workflow result; no new inspection is being started…" : runningText,
      });
      let result: WorkflowRunResult;
      try {
        try {
          result = (await ctx.port.gateway.runWorkflow({ operationId, recipe, recoverOnly })) as WorkflowRunResult;
        } catch (error) {
          if (recovery || !reserved.reused || !notCommitted(error)) throw error;
          // The pending attempt never committed: it is safe to start a new physical run.
          try {
            await ctx.port.operations.removeWorkflowOperation(operationId);
            const fresh = await ctx.port.operations.reserveWorkflowOperation(recipe);
            if (fresh.reused) {
              workflowError(ctx, "Workflow could not reserve a fresh operation. No new inspection was started.");
              return;
            }
            operationId = fresh.operationId;
          } catch (storeError) {
            workflowError(ctx, storeText(storeError));
            return;
          }
          recoverOnly = false;
          ctx.change({ workflowMessage: runningText });
          result = (await ctx.port.gateway.runWorkflow({ operationId, recipe, recoverOnly })) as WorkflowRunResult;
        }
      } catch (error) {
        await reportRunFailure(ctx, focus, error, operationId, recoverOnly, recipe);
        return;
      }
      const changedDuringRun = unsavedAtStart || fingerprint !== ctx.port.fingerprint() || epoch !== ctx.port.shared.workspaceEpoch;
      const sameRecipe = result.recipeId === recipe.recipeId && result.recipeRevision === recipe.revision;
      const recovered = recoverOnly || result.operationId !== operationId || !sameRecipe;
      ctx.change({ result, resultRecovered: recovered });
      if (!changedDuringRun && !recovered && sameRecipe) ctx.port.applyWorkspaceResults(result);
      const [overview, history, batchWorkspace] = await Promise.allSettled([
        ctx.port.gateway.getWorkflowOverview(recipe, changedDuringRun),
        ctx.port.gateway.listWorkflowRunHistory(),
        ctx.port.gateway.getBatchWorkspace(),
      ]);
      if (overview.status === "fulfilled") ctx.change({ overview: overview.value as WorkflowOverview });
      if (history.status === "fulfilled") ctx.change({ history: history.value as WorkflowRunHistoryItem[] });
      if (batchWorkspace.status === "fulfilled") ctx.change({ batchWorkspace: batchWorkspace.value as BatchWorkspaceSnapshot });
      let acknowledgeText: DeferredMessage | null = null;
      try {
        await ctx.port.operations.removeWorkflowOperation(operationId);
        if (result.operationId !== operationId) await ctx.port.operations.removeWorkflowOperation(result.operationId);
        await ctx.port.gateway.acknowledgeWorkflowOperation({ operationId: result.operationId, recipe });
      } catch (error) {
        acknowledgeText = storeText(error);
      }
      // A recovery's button goes once it answered: the next step takes the focus.
      if (recovery) focus.moveTo(stepAfterRecovery(ctx));
      recoveryAnswered(ctx);
      ctx.change({ reconciliationTarget: null });
      const path = result.outputFolder;
      ctx.change({
        workflowMessage: recovered
          ? deferred("Recovered a previous Workflow result; no new inspection ran. Review it, then run the current Recipe again. · {path}", { path })
          : changedDuringRun
            ? deferred(
                "Workflow completed using the saved Recipe; changes made during the run were not included. Review the result before running again. · {path}",
                { path },
              )
            : deferred("Workflow {status} · Steps: {count} · {path}", {
                status: statusMessage(result.overallStatus),
                count: result.stepResults.length,
                path,
              }),
      });
      if (acknowledgeText !== null) ctx.port.setGlobalError(acknowledgeText);
    });
  } finally {
    ctx.counts.runsInFlight -= 1;
  }
}

export function runRecipe(ctx: RunContext) {
  return runOnce(ctx, false);
}

// Asks the core for the pending run's saved result; never starts a new inspection.
export function recoverPendingRun(ctx: RunContext) {
  return runOnce(ctx, true);
}

export async function reconcileRun(ctx: RunContext) {
  const target = ctx.state().reconciliationTarget;
  if (!target) return;
  await holding(ctx, "workflowTokens", async (focus) => {
    ctx.port.setGlobalError(null);
    try {
      const receipt = (await ctx.port.gateway.reconcileWorkflowOperation({
        operationId: target.requestedOperationId,
        recipe: target.recipe,
      })) as WorkflowReconciliationReceipt;
      await ctx.port.operations.removeWorkflowOperation(target.requestedOperationId);
      if (receipt.operationId !== target.requestedOperationId) await ctx.port.operations.removeWorkflowOperation(receipt.operationId);
      await ctx.port.gateway.acknowledgeWorkflowOperation({ operationId: receipt.operationId, recipe: target.recipe });
      // The reconcile button goes with its target.
      focus.moveTo(stepAfterRecovery(ctx));
      recoveryAnswered(ctx);
      ctx.change({
        reconciliationTarget: null,
        workflowMessage: deferred(
          "Workflow operation {operationId} was explicitly reconciled at {time}. Run Workflow again only if a new physical inspection is required.",
          { operationId: receipt.operationId, time: ctx.port.formatDateTime(receipt.reconciledAtMs) },
        ),
      });
    } catch (error) {
      workflowError(ctx, storeText(error));
    }
  });
}

// Cleared with the results it describes: a recipe load or a change of frame source.
export function clearResult(ctx: RunContext) {
  ctx.change({ result: null, resultRecovered: false, jobReport: null });
}
