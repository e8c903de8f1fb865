// "RESULTS": every tool result with its values, quality, indicator chips and guidance.
import type { AutoMeasurementBatchResult } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey } from "../i18n/messages";
import { repeatabilityLine, resultChips, trustGuidance } from "./autoDisplay";
import { qualityLine, resultValuesMessage } from "../kit/valuesMessage";

export function AutoResultList({ result }: { result: AutoMeasurementBatchResult | null }) {
  const { t, show } = useLocale();
  const results = result?.results ?? [];
  return (
    <div className="auto-results">
      <div className="section-heading">
        <h2>{t("RESULTS")}</h2>
        <span className="reference-state">{results.length}</span>
      </div>
      {results.length === 0 ? (
        <p className="roi-empty">{t("No automatic results yet.")}</p>
      ) : (
        <ul className="auto-result-list">
          {results.map((r) => {
            const repeat = repeatabilityLine(r);
            return (
              <li key={r.toolId} className={`auto-result ${r.status}`}>
                <strong>
                  {r.toolName} · {t(statusKey(r.status))}
                </strong>
                <span className="mono">{show(resultValuesMessage(r))}</span>
                <span>{show(qualityLine(r))}</span>
                <div className="auto-diagnostic-grid">
                  {resultChips(r).map((chip, i) => (
                    <span key={i} className={chip.state}>
                      {show(chip.text)}
                    </span>
                  ))}
                </div>
                {repeat ? <span>{show(repeat)}</span> : null}
                <small>{show(trustGuidance(r))}</small>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
