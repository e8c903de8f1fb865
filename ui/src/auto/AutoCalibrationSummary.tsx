// "SHARED CALIBRATION": the calibration both measurement tabs use, and the way to set it.
import type { CalibrationInfo, CalibrationQualityResult, Size } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { fixed } from "../i18n/format";
import { sameSize } from "../stage/geometry";
import { calibrationScaleLabel } from "../kit/calibrationScaleLabel";
import { Label } from "../kit/Label";

export function AutoCalibrationSummary({
  calibration,
  quality,
  frameSize,
  onOpenCalibration,
}: {
  calibration: CalibrationInfo | null;
  quality: CalibrationQualityResult | null;
  frameSize: Size | null;
  onOpenCalibration: () => void;
}) {
  const { t, show } = useLocale();
  const matched = quality ? quality.isFrameSizeMatched : calibration !== null && sameSize(calibration.frameSize, frameSize);
  return (
    <div className="auto-calibration-summary card compact">
      <span className="field-label">{t("SHARED CALIBRATION")}</span>
      <strong className="mono">{show(calibrationScaleLabel(calibration, quality))}</strong>
      <p className="camera-detail">
        {t(
          "Manual and Auto Measurement intentionally use the same calibration. This button opens the shared setup in Manual Measurement; a separate Auto calibration is not required. Pixel results remain available without it; millimeter tolerances require it.",
        )}
      </p>
      {calibration ? (
        <p className="camera-detail mono">
          {t("Known {distance} mm · {pixels} px · frame {frame}", {
            distance: fixed(calibration.realDistanceMillimeters, 3),
            pixels: fixed(calibration.pixelDistance, 2),
            frame: t(matched ? "matched" : "check required"),
          })}
        </p>
      ) : null}
      <button type="button" className="secondary-button" onClick={onOpenCalibration}>
        <Label text={t(calibration ? "Edit shared calibration" : "Set shared calibration")} />
      </button>
    </div>
  );
}
