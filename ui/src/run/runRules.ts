// The run station's derived facts and texts: whether the shown result still describes the loaded
// recipe and workspace, and the lines read from a workflow result and a batch run.
import type { AutoMeasurementToolResult, ReferenceRoiInspectionResult } from "../gateway/records";
import { fixed } from "../i18n/format";
import type {
  BatchRunItem,
  BatchSessionInfo,
  BatchSessionSummary,
  BatchWorkspaceSnapshot,
  RecipeDocument,
  WorkflowOverviewNode,
  WorkflowRunResult,
} from "../gateway/libraryRecords";
import { deferred, joinMessages, nested, statusKey, statusMessage, type DeferredMessage } from "../i18n/messages";

export function resultIsStale(
  result: WorkflowRunResult | null,
  loaded: RecipeDocument | null,
  frameSourceName: string,
  recipeUnsaved: boolean,
): boolean {
  if (!result) return false;
  return (
    result.recipeId !== loaded?.recipeId ||
    result.recipeRevision !== loaded?.revision ||
    result.frameSource !== frameSourceName ||
    recipeUnsaved
  );
}

export function workflowInspectionSummary(result: WorkflowRunResult): DeferredMessage {
  if (result.errorMessage) return result.errorMessage;
  const inspection = result.inspectionResult;
  if (!inspection) return "Workflow completed.";
  const count = inspection.roiCount;
  if (inspection.decision === "ok") return deferred("All {count} ROI results are within the difference threshold.", { count });
  if (inspection.decision === "ng") {
    return deferred("{ngCount} of {count} ROI results exceed the difference threshold.", { ngCount: inspection.ngCount, count });
  }
  return deferred("{failedCount} of {count} ROI results failed.", { failedCount: inspection.failedCount, count });
}

const doubtfulTrust = (tool: AutoMeasurementToolResult) => {
  const status = tool.diagnostics?.trustworthiness?.status;
  return status === "poor" || status === "warning";
};

export function workflowMainIssue(result: WorkflowRunResult): string {
  if (result.errorMessage) return result.errorMessage;
  const step = result.stepResults.find((s) => s.status === "failed" || s.status === "error" || s.status === "warning");
  if (step?.message) return step.message;
  const tool = result.autoMeasurementResult?.results.find(doubtfulTrust);
  return tool?.diagnostics.trustworthiness?.mainIssue ?? "-";
}

export function workflowNextAction(result: WorkflowRunResult, stale: boolean): string {
  if (stale) return "Run Workflow again.";
  if (result.overallStatus === "passed") return "Continue or review saved outputs.";
  const tool = result.autoMeasurementResult?.results.find(doubtfulTrust);
  if (tool?.diagnostics.trustworthiness) return tool.diagnostics.trustworthiness.nextAction;
  return result.overallStatus === "warning" ? "Review warnings before the next run." : "Correct the main issue and run again.";
}

const unfinished = (r: WorkflowRunResult) => r.finishedAtMs === null || r.finishedAtMs < r.startedAtMs;

export function workflowDuration(result: WorkflowRunResult): string {
  if (unfinished(result)) return "IN PROGRESS";
  return `${(((result.finishedAtMs as number) - result.startedAtMs) / 1000).toFixed(2)} s`;
}

export function workflowTimingProfile(result: WorkflowRunResult): DeferredMessage {
  if (unfinished(result)) return "TIMING PROFILE · in progress";
  const profiled = result.stepResults.reduce((sum, s) => sum + Math.max(0, s.durationMs), 0);
  const overhead = Math.max(0, (result.finishedAtMs as number) - result.startedAtMs - profiled);
  return deferred("TIMING PROFILE · steps {profiled} ms · native overhead {overhead} ms", { profiled, overhead });
}

const limitText = (limit: number | null) => (limit === null ? "-" : fixed(limit, 3));

// The run card's line for an automatic tool: its quality, the limits and verdict of every value
// judged against a tolerance, and how far the result can be trusted. Each part is a catalogue
// text of its own, so the line reads in one language throughout.
export function workflowToolLine(result: AutoMeasurementToolResult): DeferredMessage {
  const judged = result.values
    .filter((v) => v.tolerance.configured)
    .map((v) =>
      // Figures and words of their own, with nothing between them to translate: the part is
      // written out as a record, not looked up as a catalogue text.
      ({
        source: "{label} {lower}…{upper} {unit} {status}",
        values: {
          label: nested(v.label),
          lower: limitText(v.tolerance.lowerLimit),
          upper: limitText(v.tolerance.upperLimit),
          unit: v.tolerance.unit,
          status: statusMessage(v.tolerance.status),
        },
      }),
    );
  const d = result.diagnostics;
  return joinMessages(
    [
      deferred("QUALITY {quality} {score}", { quality: statusMessage(result.quality.level), score: fixed(result.quality.score, 2) }),
      ...(judged.length > 0 ? judged : ["MEASURE ONLY"]),
      deferred("CONFIDENCE {status}", { status: statusMessage(d.confidence.level) }),
      deferred("TRUST {status}", { status: statusMessage(d.trustworthiness.status) }),
    ],
    " · ",
  );
}

// The record's status and quality words are given as the display language names them (`word`),
// so that the line reads in one language.
export function batchRunItemSummary(item: BatchRunItem, word: (status: string) => string = (status) => status): DeferredMessage[] {
  const parts: DeferredMessage[] = [item.inspectionResult ? word(item.inspectionResult) : "No inspection"];
  parts.push(
    item.autoMeasurementToolCount > 0
      ? deferred("Auto {ok} OK · {ng} NG · {warning} warning · {error} error", {
          ok: item.autoMeasurementOkCount,
          ng: item.autoMeasurementNgCount,
          warning: item.autoMeasurementWarningCount,
          error: item.autoMeasurementErrorCount,
        })
      : "No auto measurement",
  );
  if (item.firstMeasurementValue === null) parts.push(item.message);
  else {
    parts.push(
      deferred("{tool} {value} {unit} · {status} · {quality}", {
        tool: item.firstToolName || "Measurement",
        value: item.firstMeasurementValue.toFixed(3),
        unit: item.firstMeasurementUnit,
        status: item.firstMeasurementStatus ? word(item.firstMeasurementStatus) : deferred("Not evaluated", {}),
        quality: item.firstMeasurementQuality ? word(item.firstMeasurementQuality) : deferred("No quality", {}),
      }),
    );
  }
  return parts.filter((p) => p !== "");
}

// The last batch is shown only when it belongs to the recipe in use.
// The last batch of the loaded recipe, shown as the last completed one: while that batch is
// still the active one it is shown as active only.
export function lastBatchOfRecipe(workspace: BatchWorkspaceSnapshot | null, loaded: RecipeDocument | null) {
  const last = workspace?.lastBatch ?? null;
  if (!last || !loaded || last.recipeId !== loaded.recipeId) return null;
  return last.batchId === workspace?.activeBatch?.batchId ? null : last;
}

// The completed Batch of the loaded recipe shown as the last one: the workspace's last Batch, whole
// with its runs, while it is that; else, as when the last Batch is the one still active (it is the
// one most recently started), the newest completed Batch of the recipe among the recent ones, of
// which only its summary is at hand.
export type CompletedBatch = { kind: "session"; batch: BatchSessionInfo } | { kind: "summary"; batch: BatchSessionSummary };

export function lastCompletedBatch(workspace: BatchWorkspaceSnapshot | null, loaded: RecipeDocument | null): CompletedBatch | null {
  const last = lastBatchOfRecipe(workspace, loaded);
  if (last) return { kind: "session", batch: last };
  if (!loaded) return null;
  const recent = workspace?.recentBatches.find((b) => b.status === "completed" && b.recipeId === loaded.recipeId && b.batchId !== workspace.activeBatch?.batchId);
  return recent ? { kind: "summary", batch: recent } : null;
}

// A Batch card's figures; a summary holds no automatic figures, which read "-".
export function batchCardFigures(shown: CompletedBatch): [string, string][] {
  const b = shown.batch;
  const auto = shown.kind === "session" ? shown.batch.autoMeasurementSummary : null;
  const rate = (value: number | null | undefined) => (value === null || value === undefined ? "-" : `${value.toFixed(1)}%`);
  return [
    ["TOTAL", String(b.totalCount)],
    ["PASS", String(b.passCount)],
    ["FAIL", String(b.failCount)],
    ["WARNING", String(b.warningCount)],
    ["ERROR", String(b.errorCount)],
    ["PASS RATE", rate(b.passRate)],
    ["AUTO OK", auto ? String(auto.okCount) : "-"],
    ["AUTO NG", auto ? String(auto.ngCount) : "-"],
    ["AUTO OK RATE", rate(auto?.okRate)],
  ];
}

export const readinessStatusText = (status: string | undefined) => (status ? statusKey(status) : "NO RECIPE");

// A workflow tree node's tooltip: what the step does (in the display language), then one
// parameter a line as the core wrote it.
export const nodeTooltip = (node: WorkflowOverviewNode, translate: (text: string) => string = (text) => text) =>
  [node.description === "" ? "" : translate(node.description), ...node.parameters].filter((line) => line !== "").join("\n");

// The tree as rows in reading order, each with its depth for the indent.
export function workflowTreeRows(roots: WorkflowOverviewNode[]): { node: WorkflowOverviewNode; depth: number }[] {
  const rows: { node: WorkflowOverviewNode; depth: number }[] = [];
  const visit = (node: WorkflowOverviewNode, depth: number) => {
    rows.push({ node, depth });
    node.children.forEach((child) => visit(child, depth + 1));
  };
  roots.forEach((root) => visit(root, 0));
  return rows;
}

export const roiPercentText = (r: ReferenceRoiInspectionResult) => `${fixed(r.differencePercent, 3)}% / ${fixed(r.thresholdPercent, 3)}%`;

export interface RunControlFacts {
  workflowBusy: boolean;
  batchBusy: boolean;
  currentFrameReady: boolean;
  recipeLoaded: boolean;
  recipeUnsaved: boolean;
  readinessStatus: string | null;
  validationSeverity: string | null;
  reconciliationPending: boolean;
  activeBatch: boolean;
  // False while the program behind the page cannot be reached.
  coreAnswering: boolean;
}

// An outcome nobody knows blocks every action that could start another physical run or move
// the batch on, until the operator has reconciled it. None of them can start while the program
// does not answer (the run also waits for a current frame, which it then lacks).
export function runStationControls(f: RunControlFacts) {
  const stopped = !f.coreAnswering;
  return {
    runDisabled:
      stopped ||
      f.workflowBusy ||
      !f.currentFrameReady ||
      f.reconciliationPending ||
      !f.recipeLoaded ||
      f.recipeUnsaved ||
      f.readinessStatus === "cannot-run" ||
      f.validationSeverity === "failed",
    startBatchDisabled:
      stopped || f.batchBusy || f.workflowBusy || f.reconciliationPending || f.activeBatch || !f.recipeLoaded || f.recipeUnsaved,
    endBatchDisabled: stopped || f.batchBusy || f.workflowBusy || f.reconciliationPending || !f.activeBatch,
    recoverDisabled: stopped || f.workflowBusy || !f.recipeLoaded,
    reconcileDisabled: stopped || f.workflowBusy,
  };
}
