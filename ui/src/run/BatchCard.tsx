// The active or latest Batch: its id, recipe, status and figures. A completed Batch known only by
// its summary has no automatic figures and no export list.
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey } from "../i18n/messages";
import { fitColumns } from "../kit/fitText";
import { batchCardFigures, type CompletedBatch } from "./runRules";

export function BatchCard({ shown }: { shown: CompletedBatch }) {
  const { t } = useLocale();
  const batch = shown.batch;
  const status = `${batch.recipeName} · ${t(statusKey(batch.status))}`;
  return (
    <div className="card compact batch-card">
      <strong className="long-id" title={batch.batchId}>
        {batch.batchId}
      </strong>
      <p className="long-text" title={status}>
        {status}
      </p>
      <dl className="batch-stat-grid" ref={fitColumns}>
        {batchCardFigures(shown).map(([label, value]) => (
          <div key={label}>
            <dt>{t(label)}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {shown.kind === "session" ? (
        <p className="hint long-text">
          {t("EXPORTS")} {shown.batch.exports.length > 0 ? shown.batch.exports.join(" · ") : t("JSON / CSV pending first run")}
        </p>
      ) : null}
    </div>
  );
}
