// The calibration's scale as the measurement board and the auto tab's calibration summary show it.
import type { CalibrationInfo, CalibrationQualityResult } from "../gateway/records";
import { deferred, type DeferredMessage } from "../i18n/messages";
import { fixed } from "../i18n/format";

export function calibrationScaleLabel(calibration: CalibrationInfo | null, quality: CalibrationQualityResult | null): DeferredMessage {
  if (!calibration) return "Not calibrated";
  return deferred("{quality} · {scale} mm/px", {
    quality: deferred(quality ? quality.quality.toUpperCase() : "CALIBRATED", {}),
    scale: fixed(calibration.millimetersPerPixel, 6),
  });
}
