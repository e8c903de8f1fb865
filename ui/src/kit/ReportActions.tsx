// The export button of a report and the button that opens the folder its receipt names.
import { useLocale } from "../i18n/LocaleProvider";
import { Label } from "./Label";

export function ReportActions({
  exportLabel,
  canExport,
  canOpen,
  onExport,
  onOpen,
}: {
  exportLabel: string;
  canExport: boolean;
  canOpen: boolean;
  onExport: () => void;
  onOpen: () => void;
}) {
  const { t } = useLocale();
  return (
    <div className="report-actions">
      <button type="button" className="secondary-button" disabled={!canExport} onClick={onExport}>
        <Label text={t(exportLabel)} />
      </button>
      <button type="button" className="secondary-button" disabled={!canOpen} onClick={onOpen}>
        <Label text={t("Open output")} />
      </button>
    </div>
  );
}
