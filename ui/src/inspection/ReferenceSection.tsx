// "REFERENCE IMAGE": the comparison settings as typed, capture and clear, and what the reference holds.
import type { ReferenceAsset, ReferenceComparisonSettings, Size } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { NumberField } from "../kit/NumberField";
import { sameSize } from "../stage/geometry";
import type { InspectionActions } from "./inspectionActions";
import { Label } from "../kit/Label";

export function ReferenceSection({
  reference,
  comparison,
  busy,
  frameSize,
  frameCounter,
  currentFrameReady,
  actions,
}: {
  reference: ReferenceAsset | null;
  comparison: ReferenceComparisonSettings;
  busy: boolean;
  frameSize: Size | null;
  frameCounter: number;
  currentFrameReady: boolean;
  actions: InspectionActions;
}) {
  const { t } = useLocale();
  return (
    <section className="inspector-section reference-section" aria-labelledby="reference-section-heading">
      <div className="section-heading">
        <h2 id="reference-section-heading">{t("REFERENCE IMAGE")}</h2>
        <span className={reference ? "reference-state available" : "reference-state missing"}>
          {t(reference ? "AVAILABLE" : "MISSING")}
        </span>
      </div>
      <div className="card compact">
        <div className="reference-settings">
          <NumberField
            label="DIFFERENCE %"
            value={comparison.differenceThresholdPercent}
            min={0}
            max={100}
            step={0.1}
            disabled={busy}
            onChange={(n) => actions.changeComparison({ differenceThresholdPercent: n ?? 0 })}
          />
          <NumberField
            label="PIXEL THRESHOLD"
            value={comparison.pixelThreshold}
            min={1}
            max={255}
            step={1}
            disabled={busy}
            onChange={(n) => actions.changeComparison({ pixelThreshold: n ?? 0 })}
          />
        </div>
        <label className="check-field">
          <input
            type="checkbox"
            checked={comparison.noiseReductionEnabled}
            disabled={busy}
            onChange={(e) => actions.changeComparison({ noiseReductionEnabled: e.target.checked })}
          />
          {t("3 × 3 noise reduction")}
        </label>
        <div className="reference-actions">
          <button
            type="button"
            className="primary-button"
            disabled={busy || frameCounter === 0 || !currentFrameReady}
            onClick={() => void actions.captureReference()}
          >
            <Label text={t("Capture reference")} />
          </button>
          <button type="button" className="secondary-button" disabled={busy || !reference} onClick={actions.clearReference}>
            <Label text={t("Clear")} />
          </button>
        </div>
        <p className="camera-detail">
          {reference
            ? `${t(reference.cameraName)} · ${reference.frameSize.width} × ${reference.frameSize.height} · ${t("{count} ROI", { count: reference.rois.length })}`
            : t("Capture the current frame before running reference comparison.")}
        </p>
        {reference && frameSize && !sameSize(reference.frameSize, frameSize) ? (
          <p role="alert">{t("Reference frame size does not match the current source.")}</p>
        ) : null}
      </div>
    </section>
  );
}
