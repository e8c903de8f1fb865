// The two modal confirmations. Each opens as a modal dialog when it appears (or with the open
// attribute where modal opening is missing); Escape cancels; the first button takes the focus.
import { useEffect, useRef, type ReactNode } from "react";
import { useLocale } from "../i18n/LocaleProvider";

interface ModalProps {
  labelledBy: string;
  describedBy?: string;
  onCancel: () => void;
  children: ReactNode;
}

function Modal({ labelledBy, describedBy, onCancel, children }: ModalProps) {
  const ref = useRef<HTMLDialogElement | null>(null);
  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return undefined;
    if (typeof dialog.showModal === "function") {
      if (!dialog.open) dialog.showModal();
    } else {
      dialog.setAttribute("open", "");
    }
    dialog.querySelector("button")?.focus();
    return () => {
      if (dialog.open) dialog.close();
    };
  }, []);
  return (
    <dialog
      ref={ref}
      className="orientation-confirmation"
      aria-labelledby={labelledBy}
      aria-describedby={describedBy}
      onCancel={(event) => {
        event.preventDefault();
        onCancel();
      }}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.preventDefault();
          onCancel();
        }
      }}
    >
      {children}
    </dialog>
  );
}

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
          {t("Cancel")}
        </button>
        <button type="button" className="primary-button" onClick={onConfirm}>
          {t(orientation ? "Change orientation" : "Apply control")}
        </button>
      </div>
    </Modal>
  );
}

export function ReplaceConfigurationDialog({
  onCancel,
  onGoToSave,
  onReplace,
}: {
  onCancel: () => void;
  onGoToSave: () => void;
  onReplace: () => void;
}) {
  const { t } = useLocale();
  return (
    <Modal labelledBy="replace-configuration-title" onCancel={onCancel}>
      <h2 id="replace-configuration-title">{t("Replace the current setup?")}</h2>
      <p>
        {t(
          "You have unsaved setup changes. Replacing the setup will discard them. Save your Project or Recipe first, then choose the file again; or continue without saving.",
        )}
      </p>
      <div className="dialog-actions">
        <button type="button" className="secondary-button" onClick={onCancel}>
          {t("Cancel")}
        </button>
        <button type="button" className="secondary-button" onClick={onGoToSave}>
          {t("Go to Save")}
        </button>
        <button type="button" className="primary-button" onClick={onReplace}>
          {t("Replace without saving")}
        </button>
      </div>
    </Modal>
  );
}
