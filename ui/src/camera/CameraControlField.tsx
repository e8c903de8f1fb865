// One camera control: its header with scope, mode and value, an editor for its kind, and Apply.
// Locked while read-only, fixed, or while any source operation or control change is running.
import type { CameraControlDescriptor } from "../gateway/records";
import { focusName } from "../gateway/focusReturn";
import { cameraControlNames } from "./cameraFocus";
import { useLocale } from "../i18n/LocaleProvider";
import { controlModeText, controlValueText, enumerationLabel, isFixedControl } from "./cameraRules";
import { Label } from "../kit/Label";

export interface CameraControlFieldProps {
  control: CameraControlDescriptor;
  draft: number | undefined;
  busyId: string | null;
  onDraft: (id: string, value: number) => void;
  onApply: (control: CameraControlDescriptor) => void;
}

export function CameraControlField({ control, draft, busyId, onDraft, onApply }: CameraControlFieldProps) {
  const { t } = useLocale();
  const fixed = isFixedControl(control);
  const locked = control.readOnly || fixed || busyId !== null;
  const value = draft ?? control.value;
  const lockReason = control.readOnlyReason ?? (fixed ? "Fixed by the camera driver; no alternative value is available." : null);
  const applyingThis = busyId === control.id;
  const buttonText = applyingThis ? "Applying…" : control.readOnly ? "Locked" : fixed ? "Fixed" : "Apply";
  const inputId = `camera-control-${control.id.replace(/[^A-Za-z0-9_-]/g, "-")}`;

  let editor;
  if (control.valueKind === "boolean") {
    editor = (
      <select id={inputId} value={value >= 0.5 ? 1 : 0} disabled={locked} onChange={(e) => onDraft(control.id, Number(e.target.value))}>
        <option value={1}>{t("On")}</option>
        <option value={0}>{t("Off")}</option>
      </select>
    );
  } else if (control.valueKind === "enumeration") {
    editor = (
      <select id={inputId} value={value} disabled={locked} onChange={(e) => onDraft(control.id, Number(e.target.value))}>
        {control.allowedValues.map((v) => (
          <option key={v} value={v}>
            {t(enumerationLabel(control.id, v))}
          </option>
        ))}
      </select>
    );
  } else {
    editor = (
      <input
        id={inputId}
        type="number"
        value={Number.isFinite(value) ? value : ""}
        min={control.bounded && control.minimum !== null ? control.minimum : undefined}
        max={control.bounded && control.maximum !== null ? control.maximum : undefined}
        step={control.step ?? undefined}
        disabled={locked}
        onChange={(e) => onDraft(control.id, e.target.value === "" ? Number.NaN : Number(e.target.value))}
      />
    );
  }

  return (
    <div className={locked ? "control-field is-locked" : "control-field"} title={lockReason ? t(lockReason) : undefined} {...focusName(cameraControlNames.control(control.id))}>
      <label htmlFor={inputId} className="control-name">
        <span>{t(control.name)}</span>
        <small>
          {t(control.scope.toUpperCase())} · {t(controlModeText(control))} · {t(controlValueText(control, control.value))}
        </small>
      </label>
      {editor}
      <button
        type="button"
        className="control-apply"
        disabled={locked || busyId !== null || Object.is(value, control.value)}
        onClick={() => onApply(control)}
      >
        <Label text={t(buttonText)} />
      </button>
      {lockReason ? <span className="control-lock-reason">{t(lockReason)}</span> : null}
    </div>
  );
}
