// One tolerance band: enabled, mode, unit and its values; a unit change empties the values.
import type { AutoMeasurementTolerance } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { NumberField } from "../kit/NumberField";
import { SelectField } from "../kit/SelectField";
import { defaultAutoTolerance } from "./autoTools";

type ValueKey = "targetValue" | "tolerancePlus" | "toleranceMinus" | "minimumValue" | "maximumValue";

const valueFields: Record<string, readonly [ValueKey, string][]> = {
  "target-plus-minus": [
    ["targetValue", "TARGET"],
    ["tolerancePlus", "PLUS"],
    ["toleranceMinus", "MINUS"],
  ],
  "min-max": [
    ["minimumValue", "MINIMUM"],
    ["maximumValue", "MAXIMUM"],
  ],
};

export function ToleranceEditor({
  title,
  tolerance,
  busy,
  onChange,
  onUnit,
}: {
  title: string;
  tolerance: AutoMeasurementTolerance | null;
  busy: boolean;
  onChange: (changes: Partial<AutoMeasurementTolerance>) => void;
  onUnit: (unit: string) => void;
}) {
  const { t } = useLocale();
  const shown = { ...defaultAutoTolerance, ...(tolerance ?? {}) };
  const off = busy || !shown.enabled;
  return (
    <fieldset className="auto-tolerance">
      <legend className="field-label">{t(title)}</legend>
      <label className="check-field">
        <input type="checkbox" checked={shown.enabled} disabled={busy} onChange={(e) => onChange({ enabled: e.target.checked })} />
        {t("Enabled")}
      </label>
      <div className="auto-field-grid">
        <SelectField label="MODE" value={shown.mode} disabled={off} onChange={(mode) => onChange({ mode })}>
          <option value="target-plus-minus">{t("Target +/-")}</option>
          <option value="min-max">{t("Min / Max")}</option>
        </SelectField>
        <SelectField label="UNIT" value={shown.unit} disabled={off} onChange={onUnit}>
          <option value="mm">mm</option>
          <option value="px">px</option>
        </SelectField>
      </div>
      <p className="camera-detail">{t("Changing the unit clears tolerance values. Enter new values in the selected unit.")}</p>
      <div className="auto-tolerance-values">
        {(valueFields[shown.mode] ?? valueFields["target-plus-minus"]).map(([key, label]) => (
          <NumberField
            key={key}
            label={label}
            value={shown[key]}
            allowEmpty
            step={0.001}
            disabled={off}
            onChange={(n) => onChange({ [key]: n })}
          />
        ))}
      </div>
    </fieldset>
  );
}
