// Asks before an orientation change or a camera control is applied to the running camera.
import { useLocale } from "../i18n/LocaleProvider";
import { Modal } from "./Modal";
import { Label } from "./Label";

export function OrientationConfirmationDialog({
  form,
  onCancel,
  onConfirm,
}: {
  form: "orientation" | "control";
  onCancel: () => void;
  onConfirm: () => void;
}) {
  const { t } = useLocale();
  const orientation = form === "orientation";
  return (
    <Modal labelledBy="orientation-confirmation-title" describedBy="orientation-confirmation-warning" onCancel={onCancel}>
      <h2 id="orientation-confirmation-title">{t(orientation ? "Change image orientation?" : "Apply camera control?")}</h2>
      <p id="orientation-confirmation-warning">
        {t(
          orientation
            ? "If the change takes effect or its outcome is uncertain, the current reference, calibration, measurements and results will be cleared. Capture a new reference, recalibrate, and review ROI positions before continuing. Saved files will not be deleted."
            : "If the image setting takes effect or its outcome is uncertain, the current reference, measurements and results will be cleared. Hardware changes can also clear calibration. A confirmed failure will keep your setup. Saved files will not be deleted.",
        )}
      </p>
      <div className="dialog-actions">
        <button type="button" className="secondary-button" onClick={onCancel}>
          <Label text={t("Cancel")} />
        </button>
        <button type="button" className="primary-button" onClick={onConfirm}>
          <Label text={t(orientation ? "Change orientation" : "Apply control")} />
        </button>
      </div>
    </Modal>
  );
}
