// "BRIGHTNESS RULE": the standalone brightness diagnostic on the selected ROI, native cameras only.
import type { BrightnessInspectionSettings, RoiEvaluationResult } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { fixed } from "../i18n/format";
import { NumberField } from "../kit/NumberField";
import type { InspectionActions } from "./inspectionActions";
import { Label } from "../kit/Label";

export function BrightnessSection({
  rule,
  evaluation,
  busy,
  roiSelected,
  currentFrameReady,
  actions,
}: {
  rule: BrightnessInspectionSettings;
  evaluation: RoiEvaluationResult | null;
  busy: boolean;
  roiSelected: boolean;
  // As for the reference capture: the diagnostic reads the current frame.
  currentFrameReady: boolean;
  actions: InspectionActions;
}) {
  const { t } = useLocale();
  const set = (changes: Partial<BrightnessInspectionSettings>) => actions.setBrightnessRule({ ...rule, ...changes });
  return (
    <section className="inspector-section brightness-section" aria-labelledby="brightness-section-heading">
      <div className="section-heading">
        <h2 id="brightness-section-heading">{t("BRIGHTNESS RULE")}</h2>
        <button type="button" className="text-button" disabled={busy} onClick={actions.resetBrightnessRule}>
          <Label text={t("Reset")} />
        </button>
      </div>
      <div className="card compact">
        <div className="brightness-fields">
          <NumberField
            label="MIN"
            value={rule.minimumBrightness}
            min={0}
            max={rule.maximumBrightness}
            step={1}
            disabled={busy}
            onChange={(n) => set({ minimumBrightness: n ?? 0 })}
          />
          <NumberField
            label="MAX"
            value={rule.maximumBrightness}
            min={rule.minimumBrightness}
            max={255}
            step={1}
            disabled={busy}
            onChange={(n) => set({ maximumBrightness: n ?? 0 })}
          />
          <NumberField
            label="MAX OUTLIERS %"
            value={rule.maximumAffectedPercent}
            min={0}
            max={100}
            step={0.1}
            disabled={busy}
            onChange={(n) => set({ maximumAffectedPercent: n ?? 0 })}
          />
        </div>
        <button type="button" className="secondary-button" disabled={busy || !roiSelected || !currentFrameReady} onClick={() => void actions.runBrightnessDiagnostic()}>
          <Label text={t("Run brightness diagnostic")} />
        </button>
        <p className="camera-detail">
          {t(
            "This standalone image-quality diagnostic is not the Reference Inspection workflow and cannot produce an exportable Inspection report.",
          )}
        </p>
        {evaluation ? (
          <div className={`brightness-diagnostic-result ${evaluation.status}`} data-testid="brightness-diagnostic-result">
            <strong>{t(evaluation.status.toUpperCase())}</strong>
            <span>
              {t("{percent}% outside range · average {average} / 255", {
                percent: fixed(evaluation.differencePercent, 2),
                average: fixed(evaluation.averageBrightness, 1, "-"),
              })}
            </span>
          </div>
        ) : null}
      </div>
    </section>
  );
}
