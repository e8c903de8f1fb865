// Tolerance evaluation (see tolerance.hpp).
#include "domain/auto_measurement/tolerance.hpp"

#include <cmath>

#include "domain/auto_measurement/units.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using model::AutoMeasurementResultStatus;

// Builds the verdict for a tolerance that is in force. Setting configured to true is what makes
// the status and message functions below count the value. The limits stay empty here; judge fills
// them in only after a real comparison, so an Error or NotEvaluated verdict carries none.
model::AutoMeasurementToleranceResult configured_result(const model::AutoMeasurementTolerance& tolerance,
                                                        AutoMeasurementResultStatus status, std::string_view message) {
  model::AutoMeasurementToleranceResult result;
  result.configured = true;
  result.status = status;
  result.mode = tolerance.mode;
  result.lower_limit = std::nullopt;
  result.upper_limit = std::nullopt;
  result.unit = tolerance.unit;
  result.message = std::string(message);
  return result;
}

model::AutoMeasurementToleranceResult judge(const model::AutoMeasurementTolerance& tolerance, double v) {
  double lower = 0.0;
  double upper = 0.0;
  if (tolerance.mode == model::AutoMeasurementToleranceMode::MinMax) {
    // Only absence is an error: a bound of 0 is a valid limit. The test must precede the
    // dereferences below.
    if (!tolerance.minimum_value || !tolerance.maximum_value) {
      return configured_result(tolerance, AutoMeasurementResultStatus::Error,
                               "Min/Max tolerance requires both minimum and maximum values.");
    }
    lower = *tolerance.minimum_value;
    upper = *tolerance.maximum_value;
    // Equal bounds pass and admit exactly one value. An infinite bound is refused, so a one-sided
    // limit cannot be expressed that way.
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(lower <= upper)) {
      return configured_result(tolerance, AutoMeasurementResultStatus::Error,
                               "Minimum tolerance value must be less than or equal to maximum value.");
    }
  } else {
    // Every mode other than MinMax is handled as target with offsets, so a new mode would land
    // here unless it gets its own branch.
    if (!tolerance.target_value || !tolerance.tolerance_plus || !tolerance.tolerance_minus) {
      return configured_result(tolerance, AutoMeasurementResultStatus::Error,
                               "Target tolerance requires target, plus tolerance, and minus tolerance.");
    }
    const double target = *tolerance.target_value;
    const double plus = *tolerance.tolerance_plus;
    const double minus = *tolerance.tolerance_minus;
    // Non-negative offsets guarantee lower <= target <= upper, which is why this branch needs no
    // order check of its own.
    if (!std::isfinite(target) || !std::isfinite(plus) || !std::isfinite(minus) || !(plus >= 0.0) ||
        !(minus >= 0.0)) {
      return configured_result(tolerance, AutoMeasurementResultStatus::Error,
                               "Tolerance values must be finite; plus and minus must be non-negative.");
    }
    lower = target - minus;
    upper = target + plus;
  }
  model::AutoMeasurementToleranceResult result;
  if (lower <= v && v <= upper) {
    result = configured_result(tolerance, AutoMeasurementResultStatus::Ok, "Measured value is inside tolerance.");
  } else if (v > upper) {
    result = configured_result(tolerance, AutoMeasurementResultStatus::Ng, "Measured value is above upper limit.");
  } else {
    result = configured_result(tolerance, AutoMeasurementResultStatus::Ng, "Measured value is below lower limit.");
  }
  // Must follow configured_result, which empties both limits. They are set for Ok and Ng alike, so
  // a reader can see what the value was compared with.
  result.lower_limit = lower;
  result.upper_limit = upper;
  return result;
}

// The configured test matters because default_tolerance_result also reports NotEvaluated. Without
// it, a value that merely has no tolerance would look like one that lacks its calibration.
bool any_configured_with(std::span<const model::AutoMeasurementValue> values, AutoMeasurementResultStatus status) {
  for (const auto& value : values) {
    if (value.tolerance.configured && value.tolerance.status == status) return true;
  }
  return false;
}

}  // namespace

// Serves an absent tolerance as well as one that is disabled or skipped in MeasureOnly mode. In
// the latter cases mode and unit are still copied, so they can be filled although configured is
// false.
model::AutoMeasurementToleranceResult default_tolerance_result(const std::optional<model::AutoMeasurementTolerance>& tolerance) {
  model::AutoMeasurementToleranceResult result;
  result.configured = false;
  result.status = AutoMeasurementResultStatus::NotEvaluated;
  result.mode = tolerance ? std::optional(tolerance->mode) : std::nullopt;
  result.lower_limit = std::nullopt;
  result.upper_limit = std::nullopt;
  result.unit = tolerance ? tolerance->unit : std::string("mm");
  result.message = std::string(kToleranceNotConfigured);
  return result;
}

// Converts first and judges second, so the value carries its millimetres even when no tolerance
// applies.
model::AutoMeasurementValue evaluate_tolerance(std::string_view label, double pixels,
                                               const std::optional<model::CalibrationInfo>& calibration,
                                               model::AutoMeasurementEvaluationMode evaluation_mode,
                                               const std::optional<model::AutoMeasurementTolerance>& tolerance) {
  model::AutoMeasurementValue value;
  value.label = std::string(label);
  value.pixels = pixels;
  std::optional<double> millimeters;
  if (calibration) {
    const double mm = pixels * calibration->millimeters_per_pixel;
    if (std::isfinite(mm)) millimeters = mm;
  }
  value.millimeters = millimeters;
  // Value and unit are picked by the same test and therefore always agree. 200 pixels at 0.05 mm
  // per pixel give 10 and "mm"; without a calibration they give 200 and "px".
  value.value = millimeters ? *millimeters : pixels;
  value.unit = millimeters ? "mm" : "px";

  // The null test has to come first, since the next term dereferences the tolerance.
  if (!tolerance || !tolerance->enabled || evaluation_mode == model::AutoMeasurementEvaluationMode::MeasureOnly) {
    value.tolerance = default_tolerance_result(tolerance);
    return value;
  }
  const bool in_pixels = is_pixel_unit(tolerance->unit);
  // A pixel tolerance needs no calibration and is judged regardless. Any unit text other than "px"
  // takes the millimetre path.
  if (!in_pixels && !millimeters) {
    value.tolerance = configured_result(*tolerance, AutoMeasurementResultStatus::NotEvaluated, kCalibrationRequiredForMm);
    return value;
  }
  // The number judged may differ from value.value: with a calibration and a "px" tolerance, the
  // value reads in millimetres while the verdict and its limits are in pixels.
  value.tolerance = judge(*tolerance, in_pixels ? pixels : *millimeters);
  return value;
}

model::AutoMeasurementResultStatus tool_status_from_values(std::span<const model::AutoMeasurementValue> values) {
  bool any_configured = false;
  bool all_ok = true;
  for (const auto& value : values) {
    if (!value.tolerance.configured) continue;
    any_configured = true;
    if (value.tolerance.status != AutoMeasurementResultStatus::Ok) all_ok = false;
  }
  // Also the answer for an empty span.
  if (!any_configured) return AutoMeasurementResultStatus::Measured;
  // The order of these tests is the precedence. With one value Ng and another NotEvaluated the
  // tool is Ng; swapping the tests would report it as Measured.
  if (any_configured_with(values, AutoMeasurementResultStatus::Error)) return AutoMeasurementResultStatus::Error;
  if (any_configured_with(values, AutoMeasurementResultStatus::Ng)) return AutoMeasurementResultStatus::Ng;
  if (any_configured_with(values, AutoMeasurementResultStatus::NotEvaluated)) return AutoMeasurementResultStatus::Measured;
  // Warning needs a configured status outside Ok, Ng, Error and NotEvaluated, and
  // evaluate_tolerance produces no such value.
  return all_ok ? AutoMeasurementResultStatus::Ok : AutoMeasurementResultStatus::Warning;
}

std::string tool_result_message(model::AutoMeasurementResultStatus status,
                                const model::AutoMeasurementToleranceResult& tolerance, bool quality_warning) {
  const bool decided = status == AutoMeasurementResultStatus::Ok || status == AutoMeasurementResultStatus::Ng ||
                       status == AutoMeasurementResultStatus::Error;
  // A NotEvaluated tolerance speaks even though the tool status is then Measured, so the need for
  // a calibration is not lost behind the quality warning or the default text.
  if (tolerance.configured && (tolerance.status == AutoMeasurementResultStatus::NotEvaluated || decided)) {
    return tolerance.message;
  }
  if (quality_warning) return "Measured with a quality warning. Check ROI, focus, lighting, and background.";
  return std::string(kToleranceNotConfigured);
}

std::string evaluate_size_tolerances(model::AutoMeasurementResultStatus status,
                                     std::span<const model::AutoMeasurementValue> values, bool quality_warning) {
  if (status == AutoMeasurementResultStatus::Ng) {
    std::string labels;
    for (const auto& value : values) {
      // Uses the same filter as tool_status_from_values, so the names match the verdict. Two
      // failing values labelled Width and Height give "Width and Height outside tolerance."
      if (!value.tolerance.configured || value.tolerance.status != AutoMeasurementResultStatus::Ng) continue;
      if (!labels.empty()) labels += " and ";
      labels += value.label;
    }
    return labels + " outside tolerance.";
  }
  if (status == AutoMeasurementResultStatus::Error) {
    // The first failing value in span order supplies the text; later errors are not mentioned.
    for (const auto& value : values) {
      if (value.tolerance.configured && value.tolerance.status == AutoMeasurementResultStatus::Error) {
        return value.tolerance.message;
      }
    }
    return "Width / Height tolerance could not be evaluated.";
  }
  // Looks at the values because the status cannot tell: both a missing calibration and no
  // configured tolerance arrive as Measured.
  if (any_configured_with(values, AutoMeasurementResultStatus::NotEvaluated)) {
    return std::string(kCalibrationRequiredForMm);
  }
  // An Ok status wins over quality_warning, which is then not mentioned.
  if (status == AutoMeasurementResultStatus::Ok) return "Configured Width / Height tolerances are OK.";
  if (quality_warning) return "Width / Height measured with a quality warning.";
  return std::string(kToleranceNotConfigured);
}

}  // namespace kestrum::domain::auto_measurement
