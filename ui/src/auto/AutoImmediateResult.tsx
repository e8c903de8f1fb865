// "LATEST TEST RESULT": the selected tool's entry in the shown result, at a glance.
import type { AutoMeasurementToolResult } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey } from "../i18n/messages";
import { qualityLine, resultValuesMessage } from "../kit/valuesMessage";

export function AutoImmediateResult({ result }: { result: AutoMeasurementToolResult | null }) {
  const { t, show } = useLocale();
  return (
    <div className={`auto-immediate-result ${result?.status ?? ""}`} aria-label={t("Immediate Auto Measurement result")} role="status">
      <span className="field-label">{t("LATEST TEST RESULT")}</span>
      {result ? (
        <>
          <strong className="auto-immediate-headline">
            {t("Immediate")} · {result.toolName}
          </strong>
          <span className="auto-immediate-verdict">{t(statusKey(result.status))}</span>
          <span className="auto-immediate-value mono">{show(resultValuesMessage(result))}</span>
          <span className="auto-immediate-detail">{show(qualityLine(result))}</span>
        </>
      ) : (
        <span className="auto-immediate-detail">{t("Run selected or Run all to show the result here immediately.")}</span>
      )}
    </div>
  );
}
