// A labelled number input: each change is reported as a number at once (an empty entry reads as 0,
// or as none where the field allows it), the text stays as typed until the field is left, and
// Enter leaves the field. Leaving a field that was typed into commits it; passing through does not.
import { useState, type KeyboardEvent } from "react";
import { focusName } from "../gateway/focusReturn";
import { useLocale } from "../i18n/LocaleProvider";

export interface NumberFieldProps {
  label: string;
  // Shown after the translated label, as it is (a unit such as " (px)").
  suffix?: string;
  value: number | null;
  onChange: (value: number | null) => void;
  onCommit?: () => void;
  min?: number;
  max?: number;
  step?: number;
  disabled?: boolean;
  allowEmpty?: boolean;
  className?: string;
  id?: string;
  // The name an action that hands the focus on to this field finds it by.
  focusName?: string;
}

export function readNumberEntry(text: string, allowEmpty: boolean): number | null {
  if (text.trim() === "") return allowEmpty ? null : 0;
  return Number(text);
}

export function NumberField(p: NumberFieldProps) {
  const { t } = useLocale();
  const [typed, setTyped] = useState<string | null>(null);
  const shown = typed ?? (p.value === null || !Number.isFinite(p.value) ? "" : String(p.value));
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    }
  };
  return (
    <label className={p.className ? `number-field ${p.className}` : "number-field"}>
      <span className="field-label">
        {t(p.label)}
        {p.suffix ?? ""}
      </span>
      <input
        id={p.id}
        {...(p.focusName ? focusName(p.focusName) : {})}
        type="number"
        value={shown}
        min={p.min}
        max={p.max}
        step={p.step}
        disabled={p.disabled}
        onChange={(event) => {
          setTyped(event.target.value);
          p.onChange(readNumberEntry(event.target.value, p.allowEmpty ?? false));
        }}
        onBlur={() => {
          const edited = typed !== null;
          setTyped(null);
          if (edited) p.onCommit?.();
        }}
        onKeyDown={onKeyDown}
      />
    </label>
  );
}
