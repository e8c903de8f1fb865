// Four whole-pixel fields of a typed rectangle, limited to the frame for the browser's own hints;
// the form's validity rule decides whether its button may apply them.
import type { Roi, Size } from "../gateway/records";
import { NumberField } from "./NumberField";

export function CoordinateFields({
  value,
  labels,
  frameSize,
  disabled,
  onChange,
}: {
  value: Roi;
  labels: readonly [string, string, string, string];
  frameSize: Size | null;
  disabled: boolean;
  onChange: (value: Roi) => void;
}) {
  const width = frameSize?.width;
  const height = frameSize?.height;
  const field = (key: keyof Roi, label: string, min: number, max: number | undefined) => (
    <NumberField
      key={key}
      label={label}
      suffix=" (px)"
      value={value[key]}
      min={min}
      max={max}
      step={1}
      disabled={disabled}
      onChange={(n) => onChange({ ...value, [key]: n ?? 0 })}
    />
  );
  return (
    <div className="coordinate-grid">
      {field("x", labels[0], 0, width)}
      {field("y", labels[1], 0, height)}
      {field("width", labels[2], 1, width)}
      {field("height", labels[3], 1, height)}
    </div>
  );
}
