// The active or latest Batch: its id, recipe, status and figures.
import type { BatchSessionInfo } from "../gateway/libraryRecords";
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey } from "../i18n/messages";
import { fitColumns } from "../kit/fitText";

export function BatchCard({ batch }: { batch: BatchSessionInfo }) {
  const { t } = useLocale();
  const auto = batch.autoMeasurementSummary;
  const figures: [string, string][] = [
    ["TOTAL", String(batch.totalCount)],
    ["PASS", String(batch.passCount)],
    ["FAIL", String(batch.failCount)],
    ["WARNING", String(batch.warningCount)],
    ["ERROR", String(batch.errorCount)],
    ["PASS RATE", `${batch.passRate.toFixed(1)}%`],
    ["AUTO OK", String(auto.okCount)],
    ["AUTO NG", String(auto.ngCount)],
    ["AUTO OK RATE", auto.okRate === null ? "-" : `${auto.okRate.toFixed(1)}%`],
  ];
  return (
    <div className="card compact batch-card">
      <strong className="long-id" title={batch.batchId}>
        {batch.batchId}
      </strong>
      <p className="long-text">
        {batch.recipeName} · {t(statusKey(batch.status))}
      </p>
      <dl className="batch-stat-grid" ref={fitColumns}>
        {figures.map(([label, value]) => (
          <div key={label}>
            <dt>{t(label)}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <p className="hint long-text">
        {t("EXPORTS")} {batch.exports.length > 0 ? batch.exports.join(" · ") : t("JSON / CSV pending first run")}
      </p>
    </div>
  );
}
