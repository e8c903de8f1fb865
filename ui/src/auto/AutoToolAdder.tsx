// One add button per offered kind, and the notice of the kind waiting for its Search ROI.
import { useLocale } from "../i18n/LocaleProvider";
import { autoKindLabel, offeredAutoKinds } from "./autoTools";
import { Label } from "../kit/Label";
import { focusName } from "../gateway/focusReturn";
import { autoControlNames } from "./autoFocus";

export function AutoToolAdder({
  pendingKind,
  busy,
  onAdd,
  onCancel,
}: {
  pendingKind: string | null;
  busy: boolean;
  onAdd: (kind: string) => void;
  onCancel: () => void;
}) {
  const { t } = useLocale();
  return (
    <>
      <span className="field-label">{t("ADD TOOL")}</span>
      <div className="auto-tool-add-grid">
        {offeredAutoKinds.map((k, index) => (
          <button
            key={k.kind}
            type="button"
            className="secondary-button"
            {...(index === 0 ? focusName(autoControlNames.firstAdd) : {})}
            disabled={busy || pendingKind !== null}
            onClick={() => onAdd(k.kind)}
          >
            <Label text={`+ ${t(k.label)}`} />
          </button>
        ))}
      </div>
      {pendingKind !== null ? (
        <div className="auto-pending-tool" role="status">
          <span>
            <strong>{t("{tool} pending", { tool: t(autoKindLabel(pendingKind)) })}</strong> {t("Drag one Search ROI on the preview to create it.")}
          </span>
          <button type="button" className="text-button" {...focusName(autoControlNames.cancelPending)} disabled={busy} onClick={onCancel}>
            <Label text={t("Cancel")} />
          </button>
        </div>
      ) : null}
    </>
  );
}
