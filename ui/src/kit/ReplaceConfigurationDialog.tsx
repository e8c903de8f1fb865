// Asks before a loaded recipe or project replaces a setup with unsaved changes.
import { useLocale } from "../i18n/LocaleProvider";
import { Modal } from "./Modal";
import { Label } from "./Label";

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
          <Label text={t("Cancel")} />
        </button>
        <button type="button" className="secondary-button" onClick={onGoToSave}>
          <Label text={t("Go to Save")} />
        </button>
        <button type="button" className="primary-button" onClick={onReplace}>
          <Label text={t("Replace without saving")} />
        </button>
      </div>
    </Modal>
  );
}
