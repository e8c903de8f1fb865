// The layer check boxes of the read-only configuration preview on the recipe and project tabs.
import { useLocale } from "../i18n/LocaleProvider";
import type { DeferredMessage } from "../i18n/messages";
import type { LayerVisibility } from "../kit/defaults";

const layers: { key: keyof LayerVisibility; label: string }[] = [
  { key: "inspection", label: "Inspection ROI" },
  { key: "calibration", label: "Calibration" },
  { key: "manualMeasurement", label: "Manual Measure" },
  { key: "autoMeasurement", label: "Auto Search ROI" },
];

export function ConfigurationLayerControls({
  visibility,
  onChange,
  counts,
  description,
}: {
  visibility: LayerVisibility;
  onChange: (next: LayerVisibility) => void;
  counts: Record<keyof LayerVisibility, number>;
  description: DeferredMessage;
}) {
  const { t, show } = useLocale();
  return (
    <section className="configuration-layer-controls" aria-label={t("Configuration preview layers")}>
      <div>
        <h2>{t("CONFIGURATION PREVIEW")}</h2>
        <p>{show(description)}</p>
      </div>
      <div className="layer-boxes">
        {layers.map((layer) => (
          <label key={layer.key}>
            <input
              type="checkbox"
              checked={visibility[layer.key]}
              disabled={counts[layer.key] === 0}
              onChange={(e) => onChange({ ...visibility, [layer.key]: e.target.checked })}
            />
            {t(layer.label)} <span className="layer-count">{counts[layer.key]}</span>
          </label>
        ))}
      </div>
    </section>
  );
}
