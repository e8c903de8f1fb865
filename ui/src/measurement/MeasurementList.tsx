// "MEASUREMENTS": one row per definition with its result, its restore failure, or neither yet.
import type { ManualMeasurementDefinition, ManualMeasurementResult } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { manualMetricsText } from "../kit/manualMetricsText";
import { Label } from "../kit/Label";

export function MeasurementList({
  definitions,
  results,
  failures,
  busy,
  onRemove,
}: {
  definitions: readonly ManualMeasurementDefinition[];
  results: readonly ManualMeasurementResult[];
  failures: Readonly<Record<string, string>>;
  busy: boolean;
  onRemove: (id: string) => void;
}) {
  const { t } = useLocale();
  return (
    <div className="measurement-list-block">
      <div className="section-heading">
        <h2>{t("MEASUREMENTS")}</h2>
        <span className="reference-state">{definitions.length}</span>
      </div>
      {definitions.length === 0 ? (
        <p className="roi-empty">{t("No measurements yet.")}</p>
      ) : (
        <ul className="measurement-result-list">
          {definitions.map((d) => {
            const result = results.find((r) => r.measurementId === d.id);
            const failure = failures[d.id];
            return (
              <li key={d.id} className={failure ? "failed" : result ? "measured" : undefined}>
                <span>
                  <strong>{d.label}</strong>
                  <small className="mono">{result ? manualMetricsText(result) : t(failure ?? "Not evaluated yet")}</small>
                </span>
                <button type="button" className="text-button" disabled={busy} onClick={() => onRemove(d.id)}>
                  <Label text={t("Remove")} />
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
