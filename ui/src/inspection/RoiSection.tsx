// "REGIONS OF INTEREST": add mode, delete and clear, the ROI list, the coordinate form and the
// selected ROI's read-outs.
import { useEffect, useState } from "react";
import type { NamedRoi, Roi, Size } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { CoordinateFields } from "../kit/CoordinateFields";
import { fixed } from "../i18n/format";
import { rectFormValid } from "../kit/rectForm";
import type { InspectionActions } from "./inspectionActions";
import { coveragePercent } from "./roiRules";
import { Label } from "../kit/Label";

const startFields: Roi = { x: 0, y: 0, width: 100, height: 100 };

export function RoiSection({
  rois,
  selectedRoiId,
  addingRoi,
  busy,
  frameSize,
  actions,
}: {
  rois: readonly NamedRoi[];
  selectedRoiId: string | null;
  addingRoi: boolean;
  busy: boolean;
  frameSize: Size | null;
  actions: InspectionActions;
}) {
  const { t } = useLocale();
  const selected = rois.find((r) => r.id === selectedRoiId) ?? null;
  const [fields, setFields] = useState<Roi>(startFields);
  const selectedRectKey = selected ? JSON.stringify(selected.rect) : "";
  useEffect(() => {
    if (selected) setFields(selected.rect);
    // The form follows the selected rectangle only when that rectangle changes.
  }, [selectedRectKey]);
  const valid = rectFormValid(fields, frameSize);
  const count = rois.length;
  return (
    <section className="inspector-section roi-section" aria-labelledby="roi-section-heading">
      <div className="section-heading">
        <h2 id="roi-section-heading">{t("REGIONS OF INTEREST")}</h2>
        <span className="reference-state">{t(count === 1 ? "{count} ROI" : "{count} ROIS", { count })}</span>
      </div>
      <div className="card compact">
        <div className="roi-actions">
          <button
            type="button"
            className="secondary-button roi-add-button"
            aria-label={count > 0 ? t("Add another inspection ROI") : undefined}
            aria-pressed={addingRoi}
            disabled={busy}
            onClick={actions.beginAddMode}
          >
            <Label text={t(count === 0 ? "+ Add ROI" : "+ Add another ROI")} />
          </button>
          <button type="button" className="secondary-button" disabled={busy || !selected} onClick={actions.deleteSelectedRoi}>
            <Label text={t("Delete selected")} />
          </button>
          <button type="button" className="secondary-button" disabled={busy || count === 0} onClick={actions.clearAllRois}>
            <Label text={t("Clear all")} />
          </button>
        </div>
        {count > 0 ? (
          <ul className="roi-list" aria-label={t("Inspection regions")}>
            {rois.map((roi, index) => (
              <li key={roi.id}>
                <button
                  type="button"
                  className={roi.id === selectedRoiId ? "is-selected" : undefined}
                  onClick={() => actions.selectRoi(roi.id)}
                >
                  <span className="roi-index">{String(index + 1).padStart(2, "0")}</span>
                  <span className="roi-name" title={roi.name}>
                    {roi.name}
                  </span>
                  <span className="roi-size">
                    {roi.isAlignmentRoi ? `${t("ALIGN")} · ` : ""}
                    {roi.rect.width} × {roi.rect.height}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        ) : null}
        <p className="camera-detail">{t("Enter pixel coordinates to create or adjust an inspection ROI without dragging.")}</p>
        <CoordinateFields value={fields} labels={["X", "Y", "WIDTH", "HEIGHT"]} frameSize={frameSize} disabled={busy} onChange={setFields} />
        <button
          type="button"
          className="secondary-button"
          disabled={busy || !valid}
          onClick={() => (selected ? actions.moveSelectedRoi(fields) : actions.createRoiFromCoordinates(fields))}
        >
          <Label text={t(selected ? "Apply ROI coordinates" : "Create ROI from coordinates")} />
        </button>
        {selected && frameSize ? (
          <>
            <dl className="roi-readout">
              {(["x", "y", "width", "height"] as const).map((key, i) => (
                <div key={key}>
                  <dt>{["X", "Y", "W", "H"][i]}</dt>
                  <dd>
                    {selected.rect[key]} px
                  </dd>
                </div>
              ))}
              <div>
                <dt>{t("Selected coverage")}</dt>
                <dd>{fixed(coveragePercent(selected.rect, frameSize), 1)}%</dd>
              </div>
            </dl>
            <button type="button" className="text-button" disabled={busy} onClick={actions.resetSelectedRoi}>
              <Label text={t("Reset selected")} />
            </button>
          </>
        ) : (
          <p className="roi-empty">
            {t(count === 0 ? "No ROI. Drag on the preview to create one." : "Add mode active. Drag on the preview to create another ROI.")}
          </p>
        )}
        <p className="roi-multi-hint">
          {!selected
            ? t("Add mode is active. Drag on the preview to create the next ROI.")
            : t(
                count === 1
                  ? "MULTI-ROI SUPPORTED · All {count} ROI will be captured and compared together in one reference inspection. Use “Add another ROI” for the next region."
                  : "MULTI-ROI SUPPORTED · All {count} ROIs will be captured and compared together in one reference inspection. Use “Add another ROI” for the next region.",
                { count },
              )}
        </p>
      </div>
    </section>
  );
}
