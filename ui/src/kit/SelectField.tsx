// A labelled selector whose label names it alone: a select wrapped in its label would take the
// option texts into its name.
import { useId, type ReactNode } from "react";
import { useLocale } from "../i18n/LocaleProvider";

export function SelectField({
  label,
  value,
  disabled,
  onChange,
  children,
}: {
  label: string;
  value: string;
  disabled?: boolean;
  onChange: (value: string) => void;
  children: ReactNode;
}) {
  const { t } = useLocale();
  const id = useId();
  return (
    <div className="number-field">
      <label className="field-label" htmlFor={id}>
        {t(label)}
      </label>
      <select id={id} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
        {children}
      </select>
    </div>
  );
}
