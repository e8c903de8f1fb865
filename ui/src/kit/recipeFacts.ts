// What the project tab and the run station read of a recipe besides the recipe tab: the name
// limit, the capture frame it asks for, and the operator's texts for the core's check issues.
import type { RecipeValidationIssue } from "../gateway/libraryRecords";
import type { Size } from "../gateway/records";
import { deferred, type DeferredMessage } from "../i18n/messages";

export const recipeNameLimit = 120;

export function requestedResolution(size: Size): string {
  return `${size.width} x ${size.height}`;
}

export function frameSizeDiffers(a: Size, b: Size | null): boolean {
  return b === null || a.width !== b.width || a.height !== b.height;
}

const toolTexts: Readonly<Record<string, string>> = {
  auto_tool_not_supported: "Auto Measurement tool '{tool}' uses Automatic Angle, which is not supported.",
  auto_search_roi_missing: "Auto Measurement tool '{tool}' has no enabled Search ROI.",
  auto_full_frame_not_supported: "Auto Measurement tool '{tool}' requests Full Frame search, which is not supported.",
  auto_direction_required: "Auto Measurement tool '{tool}' requires Horizontal or Vertical direction.",
  auto_search_roi_type_mismatch: "Auto Measurement tool '{tool}' Search ROI type does not match the tool.",
  auto_tolerance_missing: "Auto Measurement tool '{tool}' is set to Tolerance Check without enabled limits.",
  calibration_required_for_tolerance:
    "Tool '{tool}' can measure pixels, but millimeter tolerance will be Not evaluated without calibration.",
};

const frameMismatch = /^Current frame (\d+) × (\d+) differs from recipe capture (\d+) × (\d+)\.$/;

const calibrationQuality = /^Calibration quality is (\S+): (.*)$/s;

const autoCalibrationQuality = /^Auto Measurement tool '([^']*)' calibration quality is (\S+): (.*)$/s;

const namedTool = /[Tt]ool '([^']*)'/;

// The core writes its issues in English; the parts that vary are taken out so the rest can be
// looked up, and the quality word and reason are translated on their own.
export function translateValidationIssue(issue: Pick<RecipeValidationIssue, "code" | "message">): DeferredMessage {
  const { code, message } = issue;
  if (code === "capture_frame_mismatch") {
    const m = frameMismatch.exec(message);
    if (m) {
      return deferred("Current frame {currentWidth} × {currentHeight} differs from recipe capture {recipeWidth} × {recipeHeight}.", {
        currentWidth: Number(m[1]),
        currentHeight: Number(m[2]),
        recipeWidth: Number(m[3]),
        recipeHeight: Number(m[4]),
      });
    }
  }
  if (code === "calibration_quality_check") {
    const m = calibrationQuality.exec(message);
    if (m) {
      return deferred("Calibration quality is {quality}: {reason}", {
        quality: deferred(m[1].toUpperCase(), {}),
        reason: deferred(m[2], {}),
      });
    }
  }
  if (code === "auto_calibration_quality_check") {
    const m = autoCalibrationQuality.exec(message);
    if (m) {
      return deferred("Auto Measurement tool '{tool}' calibration quality is {quality}: {reason}", {
        tool: m[1],
        quality: deferred(m[2].toUpperCase(), {}),
        reason: deferred(m[3], {}),
      });
    }
  }
  const tool = namedTool.exec(message);
  if (tool && Object.prototype.hasOwnProperty.call(toolTexts, code)) return deferred(toolTexts[code], { tool: tool[1] });
  return message;
}
