// "POSITION ALIGNMENT": the global alignment ROI and its search, and the per-ROI refinement.
import type { AlignmentSettings, NamedRoi } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { NumberField } from "../kit/NumberField";
import type { InspectionActions } from "./inspectionActions";
import { alignmentNumberFields } from "./inspectionSettings";

export function AlignmentSection({
  rois,
  alignment,
  busy,
  actions,
}: {
  rois: readonly NamedRoi[];
  alignment: AlignmentSettings;
  busy: boolean;
  actions: InspectionActions;
}) {
  const { t } = useLocale();
  const off = busy || !alignment.enabled;
  const line = alignment.enabled
    ? "The selected ROI determines global translation. Local refinement may adjust each ROI independently."
    : rois.length === 0
      ? "Create an ROI before enabling alignment."
      : "Enable when the part can move between the reference and current frame.";
  const numberField = (index: number) => {
    const f = alignmentNumberFields[index];
    return (
      <NumberField
        key={f.key}
        label={f.label}
        value={alignment[f.key]}
        min={f.min}
        max={f.max}
        step={f.step}
        disabled={off || (f.local && !alignment.localRefinementEnabled)}
        onChange={(n) => actions.setAlignmentNumber(f.key, n ?? 0)}
      />
    );
  };
  return (
    <section className="inspector-section alignment-section" aria-labelledby="alignment-section-heading">
      <div className="section-heading">
        <h2 id="alignment-section-heading">{t("POSITION ALIGNMENT")}</h2>
        <span className={alignment.enabled ? "reference-state available" : "reference-state missing"}>
          {t(alignment.enabled ? "ENABLED" : "OFF")}
        </span>
      </div>
      <div className="card compact">
        <label className="check-field">
          <input
            type="checkbox"
            checked={alignment.enabled}
            disabled={busy || rois.length === 0}
            onChange={(e) => actions.switchAlignment(e.target.checked)}
          />
          {t("Compensate X/Y position before comparison")}
        </label>
        <label className="field-label" htmlFor="alignment-roi">
          {t("ALIGNMENT ROI")}
        </label>
        <select
          id="alignment-roi"
          value={alignment.alignmentRoiId ?? ""}
          disabled={off}
          onChange={(e) => actions.chooseAlignmentRoi(e.target.value || null)}
        >
          {rois.length === 0 ? <option value="">{t("No ROI available")}</option> : null}
          {rois.map((roi) => (
            <option key={roi.id} value={roi.id}>
              {roi.name}
            </option>
          ))}
        </select>
        <div className="alignment-settings">
          {numberField(0)}
          {numberField(1)}
        </div>
        <label className="check-field">
          <input
            type="checkbox"
            checked={alignment.localRefinementEnabled}
            disabled={off}
            onChange={(e) => actions.setLocalRefinement(e.target.checked)}
          />
          {t("Refine each ROI after global alignment")}
        </label>
        <div className="alignment-settings">
          {numberField(2)}
          {numberField(3)}
        </div>
        <p className="camera-detail">{t(line)}</p>
      </div>
    </section>
  );
}
