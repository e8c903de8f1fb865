// The run tab: readiness of the loaded recipe, the run and its recovery, the job report, the
// batch with its runs, the latest result and the saved history.
import type { RecipeDocument } from "../gateway/libraryRecords";
import type { ManualMeasurementResult } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey, statusWord } from "../i18n/messages";
import type { RunActions } from "./runActions";
import {
  lastCompletedBatch,
  readinessStatusText,
  runStationControls,
  workflowDuration,
  workflowInspectionSummary,
  workflowMainIssue,
  workflowNextAction,
  workflowTimingProfile,
} from "./runRules";
import type { RunState } from "./runState";
import { BatchRunHistory } from "./BatchRunHistory";
import { translateValidationIssue } from "../kit/recipeFacts";
import { fitColumns } from "../kit/fitText";
import { BatchCard } from "./BatchCard";
import { WorkflowTree } from "./WorkflowTree";
import { ResultLists } from "./ResultLists";
import { Label } from "../kit/Label";
import { focusName } from "../gateway/focusReturn";
import { stationControlNames } from "../kit/stationControls";
import { notAnsweringCard } from "../kit/notAnswering";

export function RunStation({
  state,
  actions,
  loadedRecipe,
  recipeUnsaved,
  stale,
  currentFrameReady,
  coreAnswering = true,
  libraryBusy,
  manualResults,
}: {
  state: RunState;
  actions: RunActions;
  loadedRecipe: RecipeDocument | null;
  recipeUnsaved: boolean;
  stale: boolean;
  currentFrameReady: boolean;
  // False while the program behind the page cannot be reached: its last readiness is not current.
  coreAnswering?: boolean;
  libraryBusy: boolean;
  manualResults: ManualMeasurementResult[];
}) {
  const { t, show, locale } = useLocale();
  const workflowBusy = state.workflowTokens.length > 0 || libraryBusy;
  const batchBusy = state.batchTokens.length > 0 || libraryBusy;
  const jobReportBusy = state.jobReportTokens.length > 0 || libraryBusy;
  const overview = state.overview;
  const active = state.batchWorkspace?.activeBatch ?? null;
  const completed = lastCompletedBatch(state.batchWorkspace, loadedRecipe);
  const last = completed?.batch ?? null;
  const controls = runStationControls({
    workflowBusy,
    batchBusy,
    currentFrameReady,
    recipeLoaded: loadedRecipe !== null,
    recipeUnsaved,
    readinessStatus: overview?.readiness.status ?? null,
    validationSeverity: overview?.validation.severity ?? null,
    reconciliationPending: state.reconciliationTarget !== null,
    activeBatch: active !== null,
    coreAnswering,
  });
  const summary = overview?.readiness.summary;
  const matchingIssue = summary ? overview?.validation.issues.find((i) => i.message === summary) : undefined;
  const result = state.result;
  const date = (ms: number) => new Date(ms).toLocaleString(locale);
  const outputBatch = active ?? last;
  const readiness = !coreAnswering ? "cannot-run" : (overview?.readiness.status ?? "no-recipe");
  const resultState = result ? (stale ? "stale" : state.resultRecovered ? "warning" : result.overallStatus) : "idle";
  return (
    <section className="inspector-section workflow-section" aria-labelledby="run-station-heading">
      <div className="section-heading">
        <h2 id="run-station-heading">{t("RUN STATION")}</h2>
        <span className={`workflow-status ${readiness}`}>{t(coreAnswering ? readinessStatusText(overview?.readiness.status) : notAnsweringCard.label)}</span>
      </div>
      {coreAnswering ? (
        <div className={`workflow-readiness ${readiness}`}>
          <p>{matchingIssue ? show(translateValidationIssue(matchingIssue)) : t(summary ?? "Load a saved recipe to evaluate readiness.")}</p>
          <p className="hint">{t("Next action: {action}", { action: t(overview?.readiness.nextAction ?? "Load Recipe") })}</p>
        </div>
      ) : (
        <div className={`workflow-readiness ${readiness}`}>
          <p>{t(notAnsweringCard.message)}</p>
        </div>
      )}
      {recipeUnsaved && loadedRecipe ? <p className="notice warning">{t("Current workspace differs from the saved recipe. Save before running.")}</p> : null}
      {loadedRecipe && loadedRecipe.draft.manualMeasurement.measurements.length > 0 ? (
        <p className="workflow-context-hint">
          {t(
            "This saved recipe stores manual measurement definitions. They are kept for the Measure workspace and are not included in the automatic run's pass/fail result.",
          )}
        </p>
      ) : null}
      <div className="workflow-actions">
        <button type="button" className="primary-button" {...focusName(stationControlNames.run)} disabled={controls.runDisabled} onClick={() => void actions.run()}>
          <Label text={t(workflowBusy ? "Running…" : "Run current recipe")} />
        </button>
        <button type="button" className="secondary-button" disabled={workflowBusy} onClick={() => void actions.refreshReadiness()}>
          <Label text={t("Refresh readiness")} />
        </button>
      </div>
      {state.reconciliationTarget ? (
        <div className="card compact reconcile">
          <button type="button" className="secondary-button" {...focusName(stationControlNames.reconcile)} disabled={controls.reconcileDisabled} onClick={() => void actions.reconcile()}>
            <Label text={t("Reconcile unresolved outcome")} />
          </button>
          <p className="hint">
            {t(
              "This action records that an operator checked the unknown physical outcome for operation {operation}. It does not create or recover a result.",
              { operation: state.reconciliationTarget.requestedOperationId },
            )}
          </p>
        </div>
      ) : null}
      <p className="panel-message workflow-message" role="status">
        {state.workflowMessage ? show(state.workflowMessage) : ""}
      </p>

      <div className="card compact job-report-card">
        <p className="field-label">
          {t("UNIFIED JOB REPORT")} · {t(state.jobReport ? "EXPORTED" : "CURRENT RESULTS")}
        </p>
        <p className="hint">
          {t(
            "Combines the latest Inspection, Manual Measurement, Auto Measurement, and Workflow results in one versioned JSON / CSV / PDF package. Evidence-bearing child report IDs are retained for traceability.",
          )}
        </p>
        <div className="report-actions">
          <button
            type="button"
            className="secondary-button"
            disabled={jobReportBusy || workflowBusy || (result !== null && (stale || state.resultRecovered))}
            onClick={() => void actions.exportJobReport()}
          >
            <Label text={t(state.jobReportTokens.length > 0 ? "Exporting…" : "Export Job Report")} />
          </button>
          <button type="button" className="secondary-button" disabled={!state.jobReport} onClick={() => void actions.openJobReport()}>
            <Label text={t("Open Job Report")} />
          </button>
        </div>
        {state.jobReport ? (
          <p className="hint long-text" title={state.jobReport.outputFolder}>
            {state.jobReport.outputFolder}
          </p>
        ) : null}
        <p className="panel-message" role="status">
          {state.jobReportMessage ? show(state.jobReportMessage) : ""}
        </p>
      </div>

      <div className="card compact active-batch">
        <p className="field-label">
          {t("ACTIVE BATCH")} · {t(active ? "ACTIVE" : "NOT STARTED")}
        </p>
        {active ? <BatchCard shown={{ kind: "session", batch: active }} /> : <p className="hint">{t("No batch is active. Start one to accumulate new Workflow runs.")}</p>}
        <div className="batch-actions">
          <button type="button" className="secondary-button" {...focusName(stationControlNames.startBatch)} disabled={controls.startBatchDisabled} onClick={() => void actions.startBatch()}>
            <Label text={t("Start batch")} />
          </button>
          <button type="button" className="secondary-button" {...focusName(stationControlNames.endBatch)} disabled={controls.endBatchDisabled} onClick={() => void actions.endBatch()}>
            <Label text={t("End batch")} />
          </button>
          <button
            type="button"
            className="secondary-button"
            disabled={batchBusy || !outputBatch}
            onClick={() => outputBatch && void actions.openBatchOutput(outputBatch.batchId)}
          >
            <Label text={t(active ? "Open active output" : "Open latest batch output")} />
          </button>
        </div>
        <p className="panel-message batch-message" role="status">
          {state.batchMessage ? show(state.batchMessage) : ""}
        </p>
        {state.batchRecoveryNeeded ? (
          <button type="button" className="secondary-button" disabled={controls.recoverDisabled} onClick={() => void actions.recoverPendingRun()}>
            <Label text={t("Recover pending run")} />
          </button>
        ) : null}
      </div>

      <details className="card compact workflow-advanced-section">
        <summary>{t("Batch run history and archive")}</summary>
        <p className="field-label">
          {t("CURRENT BATCH RUNS")} · {active?.runItems.length ?? 0} · {t("ACTIVE ONLY")}
        </p>
        {active && active.runItems.length > 0 ? (
          <BatchRunHistory items={active.runItems} itemClass="current-batch-run" onOpen={(runId) => void actions.openBatchRunOutput(active.batchId, runId)} />
        ) : (
          <p className="hint">{t("No runs in the active batch.")}</p>
        )}
        <p className="field-label long-text">
          {t("LAST COMPLETED BATCH")} · {last?.batchId ?? t("NONE")}
        </p>
        {completed ? (
          <>
            <BatchCard shown={completed} />
            <button type="button" className="secondary-button" disabled={batchBusy} onClick={() => void actions.openBatchOutput(completed.batch.batchId)}>
              <Label text={t("Open completed output")} />
            </button>
            <p className="field-label">
              {t("LAST COMPLETED RUNS")} · {completed.kind === "session" ? completed.batch.runItems.length : completed.batch.totalCount} · {t("ARCHIVE")}
            </p>
            {completed.kind === "summary" ? (
              // The recent Batches hold their figures, not their runs: those are in its output.
              <p className="hint">{t("The runs of this batch are kept in its output. Choose Open completed output to see them.")}</p>
            ) : completed.batch.runItems.length > 0 ? (
              <BatchRunHistory items={completed.batch.runItems} onOpen={(runId) => void actions.openBatchRunOutput(completed.batch.batchId, runId)} />
            ) : (
              <p className="hint">{t("No runs in the last completed batch.")}</p>
            )}
          </>
        ) : (
          <p className="hint">{t("No completed batch is available yet.")}</p>
        )}
      </details>

      <div className={`card compact workflow-result-card ${resultState}`}>
        <p className="field-label long-text">
          {t("LATEST RESULT")} · {result?.runId ?? t("NOT RUN")}
        </p>
        {result ? (
          <>
            <strong className="workflow-result-status">{t(stale ? "STALE" : state.resultRecovered ? "RECOVERED" : statusKey(result.overallStatus))}</strong>
            <p className="workflow-result-recipe long-text">
              {result.recipeName} · {t(statusKey(result.recipeMode))} · {t("REV {revision}", { revision: result.recipeRevision })}
            </p>
            <p className="workflow-result-summary">
              {stale
                ? t("Previous {status} · setup changed after this run.", { status: statusWord(locale, result.overallStatus) })
                : state.resultRecovered
                  ? t("Recovered previous {status} result · no new inspection ran.", { status: statusWord(locale, result.overallStatus) })
                  : show(workflowInspectionSummary(result))}
            </p>
            <p className="hint long-text" title={result.outputFolder}>
              {result.outputFolder}
            </p>
            <p className="hint">
              {t("REPORT")}
              {result.reportArtifacts ? " · JSON" : ""}
              {result.reportArtifacts?.csvPath ? " · CSV" : ""}
              {result.reportArtifacts?.pdfPath ? " · PDF" : ""}
              {result.reportArtifacts?.annotatedImagePath ? ` · ${t("EVIDENCE")}` : ""}
            </p>
            <p className="hint">{t("DURATION · {duration}", { duration: t(workflowDuration(result)) })}</p>
            <p className="hint">{show(workflowTimingProfile(result))}</p>
            <dl className="workflow-dashboard-grid" ref={fitColumns}>
              <div>
                <dt>{t("INSPECTION")}</dt>
                <dd>
                  {result.inspectionResult
                    ? `${t(statusKey(result.inspectionResult.decision))} · ${t("{count} ROI", { count: result.inspectionResult.roiCount })} · ${t("{count} NG", { count: result.inspectionResult.ngCount })} · ${t("{count} failed", { count: result.inspectionResult.failedCount })}`
                    : `${t("NOT INCLUDED")} · -`}
                </dd>
              </div>
              <div>
                <dt>{t("AUTO MEASURE")}</dt>
                <dd>
                  {result.autoMeasurementResult
                    ? `${t("{count} OK", { count: result.autoMeasurementResult.okCount })} · ${t("{count} NG", { count: result.autoMeasurementResult.ngCount })} · ${t("{measured}/{total} measured", {
                        measured: result.autoMeasurementResult.measuredCount,
                        total: result.autoMeasurementResult.toolCount,
                      })}`
                    : `${t("NOT INCLUDED")} · -`}
                </dd>
              </div>
              <div>
                <dt>{t("MAIN ISSUE")}</dt>
                <dd>{t(workflowMainIssue(result))}</dd>
              </div>
              <div>
                <dt>{t("NEXT ACTION")}</dt>
                <dd>{t(workflowNextAction(result, stale))}</dd>
              </div>
            </dl>
            <ResultLists result={result} manualResults={manualResults} />
          </>
        ) : (
          <p className="hint">{t("No workflow result yet.")}</p>
        )}
        <button type="button" className="secondary-button" disabled={workflowBusy || !result} onClick={() => result && void actions.openWorkflowRunOutput(result.runId)}>
          <Label text={t("Open latest output")} />
        </button>
      </div>

      <details className="card compact workflow-advanced-section run-diagnostics">
        <summary>{t("Advanced run diagnostics and saved history")}</summary>
        {result && result.stepResults.length > 0 ? (
          <ol className="workflow-step-list">
            {result.stepResults.map((step) => (
              <li key={step.stepIndex} className={step.status}>
                <span className="workflow-step-index">{String(step.stepIndex).padStart(2, "0")}</span>
                <span>
                  {t(step.stepName)} · {t(statusKey(step.status))}
                  {step.message ? ` · ${t(step.message)}` : ""} · {t("DURATION · {duration} ms", { duration: step.durationMs })}
                </span>
              </li>
            ))}
          </ol>
        ) : null}
        <WorkflowTree roots={overview?.tree.roots ?? []} />
        <p className="field-label">
          {t("RECENT RUNS")} · {state.history.length}
        </p>
        {state.history.length === 0 ? <p className="hint">{t("No saved workflow runs.")}</p> : null}
        {state.history.length > 0 ? (
          <div className="workflow-history">
            {state.history.map((item) => {
              const name = `${item.recipeName} · ${t(statusKey(item.workflowStatus))}${item.recipeRevision > 0 ? ` · ${t("REV {revision}", { revision: item.recipeRevision })}` : ""}`;
              const figures = t("{date} · ROI {roiCount} · NG {ngCount}", { date: date(item.startedAtMs), roiCount: item.roiCount, ngCount: item.ngCount });
              return (
              <button key={item.runId} type="button" className={`run-entry ${item.workflowStatus}`} onClick={() => void actions.openWorkflowRunOutput(item.runId)}>
                <strong className="long-text" title={name}>
                  {name}
                </strong>
                <span title={figures}>
                  <Label text={figures} />
                </span>
                <span className="run-entry-open">
                  <Label text={t("OPEN")} />
                </span>
              </button>
              );
            })}
          </div>
        ) : null}
        <p className="field-label">
          {t("RECENT BATCHES")} · {state.batchWorkspace?.recentBatches.length ?? 0}
        </p>
        {(state.batchWorkspace?.recentBatches.length ?? 0) === 0 ? <p className="hint">{t("No saved batch sessions.")}</p> : null}
        {(state.batchWorkspace?.recentBatches.length ?? 0) > 0 ? (
          <div className="batch-history">
            {state.batchWorkspace?.recentBatches.map((b) => {
              const figures = t("{date} · {count} runs · {passRate}% pass", { date: date(b.startedAtMs), count: b.totalCount, passRate: b.passRate.toFixed(1) });
              return (
              <button key={b.batchId} type="button" className={`run-entry ${b.status}`} onClick={() => void actions.openBatchOutput(b.batchId)}>
                <strong className="long-text" title={`${b.recipeName} · ${t(statusKey(b.status))}`}>
                  {b.recipeName} · {t(statusKey(b.status))}
                </strong>
                <span title={figures}>
                  <Label text={figures} />
                </span>
                <span className="long-id" title={b.batchId}>
                  {b.batchId}
                </span>
              </button>
              );
            })}
          </div>
        ) : null}
      </details>
    </section>
  );
}
