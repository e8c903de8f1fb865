// "RESULT DETAILS": the highest ROI difference against the threshold, failures, one row per ROI
// result, and the report export with its output.
import type { ReferenceComparisonSettings, ReferenceInspectionResult, ReportArtifactReceipt } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { fixed } from "../i18n/format";
import { ReportActions } from "../kit/ReportActions";
import type { InspectionActions } from "./inspectionActions";
import { failureReasons, highestRoiDifference, resultThreshold, roiPlacementText, thresholdTrackPercent } from "./resultDetails";

export function ResultDetails({
  result,
  comparison,
  receipt,
  busy,
  actions,
}: {
  result: ReferenceInspectionResult | null;
  comparison: ReferenceComparisonSettings;
  receipt: ReportArtifactReceipt | null;
  busy: boolean;
  actions: InspectionActions;
}) {
  const { t } = useLocale();
  const highest = highestRoiDifference(result);
  const threshold = resultThreshold(result, comparison);
  const reasons = result ? failureReasons(result) : null;
  return (
    <section className="inspector-section result-section" aria-labelledby="result-section-heading">
      <div className="section-heading">
        <h2 id="result-section-heading">{t("RESULT DETAILS")}</h2>
      </div>
      <div className={`result-card ${result ? result.decision : "idle"}`}>
        <span className="field-label">{t("HIGHEST ROI DIFFERENCE")}</span>
        <strong className="result-score">{highest === null ? "—" : fixed(highest, 2)}%</strong>
        <span className="camera-detail">
          {t("Threshold")} {fixed(threshold, 2)}%
        </span>
        <div className="result-track" aria-hidden="true">
          <span style={{ width: `${thresholdTrackPercent(highest ?? 0, threshold)}%` }} />
        </div>
      </div>
      {result ? (
        <div className="card compact">
          {reasons ? <p role="alert">{t("Inspection could not be evaluated: {reason}", { reason: reasons })}</p> : null}
          <p className="camera-detail">
            {t("Overall difference: {percent}% · The highest individual ROI determines the NG threshold.", {
              percent: fixed(result.differencePercent, 2),
            })}
          </p>
          <ul className="roi-result-list">
            {result.roiResults.map((r) => (
              <li key={r.roiId} className={r.decision}>
                <span>
                  <strong>{r.roiName}</strong> <span className="mono">{roiPlacementText(r)}</span>
                </span>
                <span className="roi-verdict">
                  {t(r.decision.toUpperCase())} · {fixed(r.differencePercent, 2)}%
                </span>
              </li>
            ))}
          </ul>
          <ReportActions
            exportLabel="Export evidence / report"
            canExport={!busy}
            canOpen={!busy && receipt !== null}
            onExport={() => void actions.exportReport()}
            onOpen={() => void actions.openOutput()}
          />
          {receipt ? (
            <p className="camera-detail mono">{t("{reportId} · raw/reference/annotated JPEG · JSON · CSV · PDF", { reportId: receipt.reportId })}</p>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}
