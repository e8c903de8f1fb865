// Typed coordinates for the current tool: a rectangle, or two fields per point (a triangle for
// the polygon), reset whenever the tool or the frame size changes.
import { useEffect, useState } from "react";
import type { ImagePoint, Roi, Size } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { CoordinateFields } from "../kit/CoordinateFields";
import { NumberField } from "../kit/NumberField";
import { quarterFrameRect, rectFormValid } from "../kit/rectForm";
import { coordinatePointsValid, defaultCoordinatePoints, type ManualTool } from "./manualRules";
import { Label } from "../kit/Label";

export function ManualCoordinateForm({
  tool,
  frameSize,
  disabled,
  onMeasurePoints,
  onMeasureRect,
}: {
  tool: ManualTool;
  frameSize: Size | null;
  disabled: boolean;
  onMeasurePoints: (points: ImagePoint[]) => void;
  onMeasureRect: (rect: Roi) => void;
}) {
  const { t } = useLocale();
  const frame = frameSize ?? { width: 0, height: 0 };
  const [rect, setRect] = useState<Roi>(() => quarterFrameRect(frame));
  const [points, setPoints] = useState<ImagePoint[]>(() => defaultCoordinatePoints(tool, frame));
  useEffect(() => {
    setRect(quarterFrameRect(frame));
    setPoints(defaultCoordinatePoints(tool, frame));
  }, [tool, frame.width, frame.height]);
  const rectangle = tool === "rectangle";
  const valid = rectangle ? rectFormValid(rect, frameSize) : coordinatePointsValid(points, frameSize);
  const setPoint = (index: number, changes: Partial<ImagePoint>) =>
    setPoints((list) => list.map((p, i) => (i === index ? { ...p, ...changes } : p)));
  return (
    <div className="measurement-coordinates">
      <p className="camera-detail">{t("Enter pixel coordinates to make a measurement without using the preview.")}</p>
      {rectangle ? (
        <CoordinateFields value={rect} labels={["X", "Y", "W", "H"]} frameSize={frameSize} disabled={disabled} onChange={setRect} />
      ) : (
        <div className="coordinate-grid">
          {points.map((p, i) => [
            <NumberField
              key={`${i}-x`}
              label={`${i + 1} X`}
              suffix=" (px)"
              value={p.x}
              min={0}
              max={frameSize?.width}
              step={1}
              disabled={disabled}
              onChange={(n) => setPoint(i, { x: n ?? 0 })}
            />,
            <NumberField
              key={`${i}-y`}
              label={`${i + 1} Y`}
              suffix=" (px)"
              value={p.y}
              min={0}
              max={frameSize?.height}
              step={1}
              disabled={disabled}
              onChange={(n) => setPoint(i, { y: n ?? 0 })}
            />,
          ])}
        </div>
      )}
      <button
        type="button"
        className="secondary-button"
        disabled={disabled || !valid}
        onClick={() => (rectangle ? onMeasureRect(rect) : onMeasurePoints(points))}
      >
        <Label text={t("Measure from coordinates")} />
      </button>
    </div>
  );
}
