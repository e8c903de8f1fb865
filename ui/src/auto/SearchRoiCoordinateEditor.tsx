// Typed Search ROI coordinates while a tool is pending or redrawn, starting from the selected
// tool's Search ROI (else a quarter of the frame) and reset whenever either changes.
import { useEffect, useState } from "react";
import type { Roi, Size } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { CoordinateFields } from "../kit/CoordinateFields";
import { quarterFrameRect, rectFormValid } from "../kit/rectForm";
import { Label } from "../kit/Label";

export function SearchRoiCoordinateEditor({
  searchRect,
  toolId,
  frameSize,
  busy,
  currentFrameReady,
  onApply,
}: {
  searchRect: Roi | null;
  toolId: string | null;
  frameSize: Size | null;
  busy: boolean;
  currentFrameReady: boolean;
  onApply: (rect: Roi) => void;
}) {
  const { t } = useLocale();
  const start = () => searchRect ?? quarterFrameRect(frameSize ?? { width: 0, height: 0 });
  const [fields, setFields] = useState<Roi>(start);
  const resetKey = `${toolId}|${JSON.stringify(searchRect)}|${frameSize?.width}x${frameSize?.height}`;
  useEffect(() => setFields(start()), [resetKey]);
  const disabled = busy || !currentFrameReady;
  return (
    <div className="search-roi-coordinates">
      <p className="camera-detail">{t("Enter Search ROI pixel coordinates instead of dragging on the preview.")}</p>
      <CoordinateFields value={fields} labels={["X", "Y", "WIDTH", "HEIGHT"]} frameSize={frameSize} disabled={disabled} onChange={setFields} />
      <button type="button" className="secondary-button" disabled={disabled || !rectFormValid(fields, frameSize)} onClick={() => onApply(fields)}>
        <Label text={t("Apply Search ROI coordinates")} />
      </button>
    </div>
  );
}
