// The Batch: start and end it, and open its folders and the folders of its runs.
import type { BatchSessionInfo, BatchWorkspaceSnapshot } from "../gateway/libraryRecords";
import { commandErrorCode, mapCommandError } from "../i18n/commandErrors";
import { deferred } from "../i18n/messages";
import { stationControl } from "../kit/stationControls";
import { holding, workflowError, type RunContext } from "./runContext";

export const batchRecoveryRequest =
  "A previous Workflow run needs recovery before changing the Batch. Load the Recipe used for that run, then choose Recover pending run below.";
// Once the core answered that the run's outcome is unknown, the Batch waits for the reconcile.
export const batchWaitsForReconcile =
  "End batch waits until the unresolved outcome is reconciled: check the physical outcome, then choose Reconcile unresolved outcome above.";
const askedOfBatch = new Set<unknown>([batchRecoveryRequest, batchWaitsForReconcile]);

// The step after a recovery or a reconcile: ending the Batch it held, else the next run.
export const stepAfterRecovery = (ctx: RunContext) => (ctx.state().batchWorkspace?.activeBatch ? stationControl.endBatch : stationControl.run);

function batchError(ctx: RunContext, error: unknown) {
  const blocked = commandErrorCode(error) === "workflow_operation_blocks_batch_transition";
  const text = blocked ? batchRecoveryRequest : mapCommandError(error);
  if (blocked) ctx.change({ batchRecoveryNeeded: true });
  ctx.port.setGlobalError(text);
  ctx.change({ batchMessage: text });
}

async function fetchBatchWorkspace(ctx: RunContext) {
  ctx.change({ batchWorkspace: (await ctx.port.gateway.getBatchWorkspace()) as BatchWorkspaceSnapshot });
}

// An active Batch locks the setup (the camera, the recipe and project tabs, all but the Batch's own
// recipe, and the measurement and inspection panels): the page learns of it when it starts and
// again when the recipe and project tabs open, not only once the run tab was opened. An answer
// that a run, a Batch change or another fetch overtook is dropped.
export async function refreshBatchWorkspace(ctx: RunContext) {
  if (ctx.counts.runsInFlight > 0 || ctx.state().batchTokens.length > 0) return;
  const startsBefore = ctx.counts.runStarts;
  const fetch = (ctx.counts.batchFetches += 1);
  const before = ctx.state().batchWorkspace;
  try {
    const batchWorkspace = (await ctx.port.gateway.getBatchWorkspace()) as BatchWorkspaceSnapshot;
    const overtaken =
      ctx.counts.runStarts !== startsBefore || fetch !== ctx.counts.batchFetches || ctx.state().batchTokens.length > 0 || ctx.state().batchWorkspace !== before;
    if (!overtaken) ctx.change({ batchWorkspace });
  } catch (error) {
    ctx.port.setGlobalError(mapCommandError(error));
  }
}

// A run or recovery answered, or the pending outcome reconciled: nothing is left to recover, so
// the button and the messages that asked for it go.
export function recoveryAnswered(ctx: RunContext) {
  ctx.change({ batchRecoveryNeeded: false, ...(askedOfBatch.has(ctx.state().batchMessage) ? { batchMessage: null } : {}) });
  ctx.port.recoveryAnswered();
}

// The run's outcome is unknown: the Batch card no longer asks for the recovery (it answered), but
// says that End batch waits for the reconcile, whenever a Batch is there to end.
export function outcomeUnresolved(ctx: RunContext) {
  const s = ctx.state();
  const batchWaits = s.batchRecoveryNeeded || askedOfBatch.has(s.batchMessage) || s.batchWorkspace?.activeBatch;
  ctx.change({ batchRecoveryNeeded: false, ...(batchWaits ? { batchMessage: batchWaitsForReconcile } : {}) });
}

export async function startBatch(ctx: RunContext) {
  const recipe = ctx.port.loadedRecipe();
  if (!recipe || ctx.port.recipeUnsaved()) {
    ctx.change({ batchMessage: "Load and save a recipe before starting a batch." });
    return;
  }
  await holding(ctx, "batchTokens", async (focus) => {
    ctx.port.setGlobalError(null);
    ctx.change({ batchMessage: "Starting batch…" });
    try {
      const started = (await ctx.port.gateway.startBatch({ recipe })) as { batchId: string };
      ctx.change({ batchRecoveryNeeded: false });
      // Start batch is disabled while the Batch is active: End batch takes its place.
      focus.moveTo(stationControl.endBatch);
      await fetchBatchWorkspace(ctx);
      ctx.change({ batchMessage: deferred("Batch {batchId} is active.", { batchId: started.batchId }) });
    } catch (error) {
      batchError(ctx, error);
    }
  });
}

export async function endBatch(ctx: RunContext) {
  await holding(ctx, "batchTokens", async (focus) => {
    ctx.port.setGlobalError(null);
    ctx.change({ batchMessage: "Completing batch…" });
    try {
      // The core answers the last batch again when none is active, which would read as if this
      // page had completed a batch that another page ended: ask first whether one is active.
      await fetchBatchWorkspace(ctx);
      if (!ctx.state().batchWorkspace?.activeBatch) {
        ctx.change({ batchMessage: "No active batch." });
        return;
      }
      const ended = (await ctx.port.gateway.endBatch()) as Pick<BatchSessionInfo, "batchId" | "passRate"> | null;
      ctx.change({ batchRecoveryNeeded: false });
      // With no Batch left to end, Start batch takes the place of End batch.
      focus.moveTo(stationControl.startBatch);
      await fetchBatchWorkspace(ctx);
      ctx.change({
        batchMessage: ended
          ? deferred("Batch {batchId} completed with {passRate}% pass rate.", { batchId: ended.batchId, passRate: ended.passRate.toFixed(1) })
          : "No active batch.",
      });
    } catch (error) {
      batchError(ctx, error);
    }
  });
}

export async function openBatchOutput(ctx: RunContext, batchId: string) {
  await holding(ctx, "batchTokens", async () => {
    try {
      await ctx.port.gateway.openBatchOutput(batchId);
      ctx.change({ batchMessage: deferred("Opened output for {batchId}.", { batchId }) });
    } catch (error) {
      batchError(ctx, error);
    }
  });
}

export async function openBatchRunOutput(ctx: RunContext, batchId: string, runId: string) {
  await holding(ctx, "batchTokens", async () => {
    try {
      await ctx.port.gateway.openBatchRunOutput(batchId, runId);
      ctx.change({ batchMessage: deferred("Opened batch run {runId}.", { runId }) });
    } catch (error) {
      batchError(ctx, error);
    }
  });
}

export async function openWorkflowRunOutput(ctx: RunContext, runId: string) {
  await holding(ctx, "workflowTokens", async () => {
    try {
      await ctx.port.gateway.openWorkflowRunOutput(runId);
      ctx.change({ workflowMessage: deferred("Opened output for workflow run {runId}.", { runId }) });
    } catch (error) {
      workflowError(ctx, mapCommandError(error));
    }
  });
}
