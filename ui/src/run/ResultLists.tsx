// The latest result's per-item lists: inspection ROIs, automatic tools and the manual results
// measured in the Measure workspace.
import type { WorkflowRunResult } from "../gateway/libraryRecords";
import type { ManualMeasurementResult } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey } from "../i18n/messages";
import { roiPercentText, workflowToolLine } from "./runRules";
import { resultValuesMessage } from "../kit/valuesMessage";
import { manualMetricsText } from "../kit/manualMetricsText";

export function ResultLists({ result, manualResults }: { result: WorkflowRunResult; manualResults: ManualMeasurementResult[] }) {
  const { t, show } = useLocale();
  return (
    <>
      {result.inspectionResult && result.inspectionResult.roiResults.length > 0 ? (
        <ul className="roi-result-list">
          {result.inspectionResult.roiResults.map((r) => (
            <li key={r.roiId} className={r.decision}>
              <span className="roi-result-text">
                <strong title={r.roiName}>{r.roiName}</strong>
                <span className="mono">
                  {roiPercentText(r)}
                  {r.failureReason ? ` · ${t(r.failureReason)}` : ""}
                </span>
              </span>
              <span className="roi-verdict">{t(statusKey(r.decision))}</span>
            </li>
          ))}
        </ul>
      ) : null}
      {result.autoMeasurementResult && result.autoMeasurementResult.results.length > 0 ? (
        <ul className="workflow-auto-results">
          {result.autoMeasurementResult.results.map((r) => (
            <li key={r.toolId} className={r.status}>
              <strong>{r.toolName}</strong>
              <span className="mono">{show(resultValuesMessage(r))}</span>
              <span className="workflow-tool-line">{show(workflowToolLine(r))}</span>
              <span>{t(statusKey(r.status))}</span>
            </li>
          ))}
        </ul>
      ) : null}
      {manualResults.length > 0 ? (
        <ul className="workflow-auto-results">
          {manualResults.map((r) => (
            <li key={r.measurementId} className="measured">
              <strong>{r.label}</strong>
              <span className="mono">{manualMetricsText(r)}</span>
              <span>{t("Current manual result · captured evidence")}</span>
              <span>{t("MEASURED")}</span>
            </li>
          ))}
        </ul>
      ) : null}
    </>
  );
}
