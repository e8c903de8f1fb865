// Confidence and trustworthiness (see confidence.hpp). The trust indicators are one table,
// judged in its priority order.
#include "domain/auto_measurement/confidence.hpp"

#include "domain/auto_measurement/units.hpp"
#include "domain/manual_measurement/assess_calibration_quality.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using Status = model::AutoMeasurementDiagnosticStatus;
using Level = model::AutoMeasurementConfidenceLevel;
using model::AutoMeasurementQualityLevel;
using model::AutoMeasurementResultStatus;

// Judges how far a tool result can be relied on, in two stages that keep no state between calls.
// assess_measurement_confidence runs through its checks from worst to best and returns at the
// first that applies. assess_trustworthiness takes the resulting level as the last of its five
// indicators, so confidence has to be worked out first. It then reports the worst verdict found,
// with the issue and next action of the first indicator that gave it.
const char* calibration_grade_text(model::CalibrationQualityLevel level) {
  switch (level) {
    case model::CalibrationQualityLevel::Good: return "good";
    case model::CalibrationQualityLevel::Check: return "check";
    case model::CalibrationQualityLevel::Poor: return "poor";
    case model::CalibrationQualityLevel::Unknown: break;
  }
  return "unknown";
}

// Millimetre here means any unit that is_pixel_unit rejects. A tolerance that is not configured
// never counts, whatever its unit.
bool has_millimetre_tolerance(const model::AutoMeasurementValue& value) {
  return value.tolerance.configured && !is_pixel_unit(value.tolerance.unit);
}

// Puts Invalid on a level with Poor for both assessments; Fair is left to the callers, which treat
// it as a warning.
bool poor_feature(AutoMeasurementQualityLevel level) {
  return level == AutoMeasurementQualityLevel::Poor || level == AutoMeasurementQualityLevel::Invalid;
}

// Holds references to the arguments of assess_trustworthiness, so it must not outlive that call.
struct TrustInputs {
  const model::AutoMeasurementToolResult& result;
  const model::AutoMeasurementRoiQuality& roi_quality;
  const model::AutoMeasurementImageQuality& image_quality;
  const model::AutoMeasurementRoiGuidance& roi_guidance;
  Level confidence;
};

// A NotEvaluated status yields an indicator that the caller skips and leaves out of its count. The
// texts are filled in even for a good status, which does no harm because they are read only from a
// poor or warning indicator.
TrustIndicator from_status(Status status, const char* main_issue, const std::string& next_action) {
  TrustIndicator indicator;
  indicator.evaluated = status != Status::NotEvaluated;
  indicator.verdict = status;
  indicator.main_issue = main_issue;
  indicator.next_action = next_action;
  return indicator;
}

// The five indicators in priority order.
using IndicatorRule = TrustIndicator (*)(const TrustInputs&);
// The order settles ties: among several poor indicators, or several warnings, the earliest entry
// supplies the issue and next action. The lambdas must stay free of captures to convert to plain
// function pointers.
constexpr IndicatorRule kTrustIndicators[] = {
    [](const TrustInputs& in) {
      return from_status(in.image_quality.status, "Image quality needs attention.", in.image_quality.message);
    },
    [](const TrustInputs& in) {
      return from_status(in.roi_guidance.status, "ROI setup needs attention.", in.roi_guidance.message);
    },
    [](const TrustInputs& in) {
      return from_status(in.roi_quality.status, "ROI quality needs attention.", in.roi_quality.reason);
    },
    [](const TrustInputs& in) {
      // This rule always counts as evaluated, unlike the others. Every level other than Poor,
      // Invalid and Fair passes as good.
      const AutoMeasurementQualityLevel level = in.result.quality.level;
      if (poor_feature(level)) {
        return TrustIndicator{true, Status::Poor, "Detected feature quality is poor.",
                              "Check ROI, lighting, focus, or target edges."};
      }
      if (level == AutoMeasurementQualityLevel::Fair) {
        return TrustIndicator{true, Status::Warning, "Detected feature quality needs attention.",
                              "Review the detected feature and Search ROI."};
      }
      return TrustIndicator{true, Status::Good, "", ""};
    },
    [](const TrustInputs& in) {
      // A default indicator has evaluated set to false, so an unknown confidence drops out of the
      // count instead of lowering the verdict.
      if (in.confidence == Level::Unknown) return TrustIndicator{};
      if (in.confidence == Level::Poor) {
        return TrustIndicator{true, Status::Poor, "Measurement confidence is low.",
                              "Check calibration, ROI, and detected feature quality."};
      }
      if (in.confidence == Level::Check) {
        return TrustIndicator{true, Status::Warning, "Measurement confidence needs attention.",
                              "Review calibration, ROI, and detected feature quality."};
      }
      return TrustIndicator{true, Status::Good, "", ""};
    },
};

}  // namespace

// The three trailing statuses share one type and are ordered ROI quality, image quality, ROI
// guidance; swapping them would still compile.
model::AutoMeasurementConfidence assess_measurement_confidence(
    const std::optional<model::CalibrationInfo>& calibration, std::uint32_t frame_width, std::uint32_t frame_height,
    model::AutoMeasurementEvaluationMode evaluation_mode, const model::AutoMeasurementToolResult& result,
    Status roi_quality, Status image_quality, Status roi_guidance) {
  const model::CalibrationQualityLevel grade =
      assess_calibration_quality(calibration, model::Size{frame_width, frame_height}).quality;
  model::AutoMeasurementConfidence confidence;
  confidence.calibration_quality = calibration_grade_text(grade);
  confidence.roi_quality = roi_quality;
  confidence.feature_quality = result.quality.level;
  confidence.result_status = result.status;

  // Fills in only the level and the two texts, so every return path also carries the inputs
  // recorded above.
  const auto set = [&confidence](Level level, const char* message, const char* reason) {
    confidence.level = level;
    confidence.message = message;
    confidence.reason = reason;
    return confidence;
  };

  // The calibration grade affects the level only when a millimetre tolerance is being checked. In
  // measure-only mode, or with pixel tolerances alone, a poor calibration is still reported in
  // calibration_quality but does not lower the confidence.
  bool millimetre_check_passed = false;
  if (evaluation_mode == model::AutoMeasurementEvaluationMode::ToleranceCheck && !result.values.empty()) {
    bool any_mm = false;
    bool missing_mm = false;
    // Both flags span all values: once one value has a millimetre tolerance, a missing millimetre
    // figure on any value leads to Poor.
    for (const auto& value : result.values) {
      any_mm = any_mm || has_millimetre_tolerance(value);
      missing_mm = missing_mm || !value.millimeters.has_value();
    }
    if (any_mm) {
      if (missing_mm) {
        return set(Level::Poor, "Recheck calibration.", "Calibration is required for millimeter tolerance.");
      }
      if (grade == model::CalibrationQualityLevel::Poor) {
        return set(Level::Poor, "Recheck calibration.", "Calibration quality is poor.");
      }
      millimetre_check_passed = true;
    }
  }
  const auto any_status = [&](Status s) { return roi_quality == s || image_quality == s || roi_guidance == s; };
  // Tested before the warnings, so a single poor status outweighs any number of them.
  if (any_status(Status::Poor) || poor_feature(result.quality.level) ||
      result.status == AutoMeasurementResultStatus::NotSupported || result.status == AutoMeasurementResultStatus::Error) {
    return set(Level::Poor, "Review ROI and image quality.", "Measurement confidence is low under the current setup.");
  }
  if ((millimetre_check_passed && grade == model::CalibrationQualityLevel::Check) ||
      result.quality.level == AutoMeasurementQualityLevel::Fair || any_status(Status::Warning) ||
      result.status == AutoMeasurementResultStatus::Warning) {
    return set(Level::Check, "Review the detected feature.", "Measurement confidence needs attention.");
  }
  // Reached only when nothing above was poor or a warning. A result without values whose status is
  // Warning has already returned Check or Poor.
  if (result.values.empty()) {
    return set(Level::Unknown, "Run Auto Measurement.", "Measurement result is not available.");
  }
  return set(Level::Good, "Ready to measure.", "Measurement setup looks reliable.");
}

// The issue and action come from the one deciding indicator, while the count covers every
// indicator that was evaluated. Any verdict other than Poor gets the milder message.
model::AutoMeasurementTrustworthiness build_trust_verdict(Status verdict, const TrustIndicator& indicator,
                                                          std::uint32_t indicator_count) {
  model::AutoMeasurementTrustworthiness trust;
  trust.status = verdict;
  trust.message = verdict == Status::Poor ? "Measurement is not stable enough to rely on under the current setup."
                                          : "Measurement may need attention. Review the guidance.";
  trust.main_issue = indicator.main_issue;
  trust.next_action = indicator.next_action;
  trust.evaluated_indicator_count = indicator_count;
  return trust;
}

model::AutoMeasurementTrustworthiness assess_trustworthiness(const model::AutoMeasurementTool& tool,
                                                             const model::AutoMeasurementToolResult& result,
                                                             const model::AutoMeasurementRoiQuality& roi_quality,
                                                             const model::AutoMeasurementImageQuality& image_quality,
                                                             const model::AutoMeasurementRoiGuidance& roi_guidance,
                                                             Level confidence) {
  model::AutoMeasurementTrustworthiness trust;
  // Without a measured value the indicators are not consulted at all, and the tool's own message
  // becomes the main issue.
  if (result.values.empty()) {
    trust.status = Status::NotEvaluated;
    trust.message = "Measurement cannot run with the current setup.";
    trust.main_issue = result.message;
    trust.next_action = "Check the Search ROI and current image, then run again.";
    trust.evaluated_indicator_count = 0;
    return trust;
  }
  for (const auto& value : result.values) {
    // One configured millimetre tolerance that could not be judged decides the verdict, even if
    // every indicator would be good. The count of 1 stands for this check, since the table has not
    // run yet.
    if (value.tolerance.configured && value.tolerance.status == AutoMeasurementResultStatus::NotEvaluated &&
        !is_pixel_unit(value.tolerance.unit)) {
      trust.status = Status::Poor;
      trust.message = "Measurement is available in pixels, but millimeter tolerance cannot be evaluated.";
      trust.main_issue = "Calibration required.";
      trust.next_action = "Calibrate before evaluating mm tolerance.";
      trust.evaluated_indicator_count = 1;
      return trust;
    }
  }

  const TrustInputs inputs{result, roi_quality, image_quality, roi_guidance, confidence};
  std::optional<TrustIndicator> first_poor;
  std::optional<TrustIndicator> first_warning;
  std::uint32_t count = 0;
  // The whole table runs even after a poor verdict, so that the count is complete. With a warning
  // for the image and poor verdicts for ROI quality and feature, the result is Poor with the ROI
  // quality texts, because that entry comes before the feature.
  for (IndicatorRule rule : kTrustIndicators) {
    TrustIndicator indicator = rule(inputs);
    if (!indicator.evaluated) continue;
    ++count;
    if (indicator.verdict == Status::Poor && !first_poor) first_poor = indicator;
    if (indicator.verdict == Status::Warning && !first_warning) first_warning = indicator;
  }
  if (first_poor) return build_trust_verdict(Status::Poor, *first_poor, count);
  if (first_warning) return build_trust_verdict(Status::Warning, *first_warning, count);
  // No indicator was poor or a warning here, but a good verdict also needs enough evidence. The
  // feature indicator always counts, so at least two of the other four must have been evaluated:
  // good confidence with all three diagnostic statuses NotEvaluated gives a count of 2 and stays
  // NotEvaluated.
  if (count >= 3) {
    trust.status = Status::Good;
    trust.message = tool.name + " looks trustworthy under the current setup.";
    trust.main_issue = "-";
    trust.next_action = "Continue or export results.";
  } else {
    trust.status = Status::NotEvaluated;
    trust.message = "Trustworthiness could not be fully evaluated under the current setup.";
    trust.main_issue = "Supporting checks are incomplete.";
    trust.next_action = "Review quality details and run again.";
  }
  trust.evaluated_indicator_count = count;
  return trust;
}

}  // namespace kestrum::domain::auto_measurement
