// Quality and diagnostics of one automatic measurement tool result: the grade of the
// measured feature, and the ROI, image, guidance, confidence and trust verdicts.
// Default-constructed records are the state before any evaluation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/auto_measurement_repeatability.hpp"
#include "model/enumerations.hpp"

namespace kestrum::model {

// Holds the evaluation record of one tool result as plain values; nothing here computes a grade or
// checks that the fields agree. AutoMeasurementDiagnostics gathers the ROI, image, guidance,
// confidence and trust verdicts with an optional repeatability summary, while
// AutoMeasurementQuality is a separate record that may carry an edge pair. Equality is defaulted
// throughout, so it compares member by member, message texts included, and doubles exactly, with
// no tolerance.
struct AutoMeasurementEdgePairQuality {
  // The scores, counts and ratios below are not optional: they read 0 in a default record, so a
  // present edge with a ratio of 0.0 differs from an absent one only by its flag.
  bool edge_a_present = false;
  bool edge_b_present = false;
  double edge_a_score = 0.0;
  double edge_b_score = 0.0;
  std::uint32_t edge_a_point_count = 0;
  std::uint32_t edge_b_point_count = 0;
  double edge_a_outlier_ratio = 0.0;
  double edge_b_outlier_ratio = 0.0;
  friend bool operator==(const AutoMeasurementEdgePairQuality&,
                         const AutoMeasurementEdgePairQuality&) = default;
};

// A result that carries no measurement has grade "poor" and score 0, hence the default.
// The edge pair is left out of the JSON text when absent, not written as null.
struct AutoMeasurementQuality {
  AutoMeasurementQualityLevel level = AutoMeasurementQualityLevel::Poor;
  double score = 0.0;
  std::string message;
  std::uint32_t point_count = 0;
  double support_ratio = 0.0;
  // Empty and 0.0 are different answers: an optional without a value never compares equal to a
  // residual of exactly 0.0.
  std::optional<double> residual_pixels;
  std::optional<double> coverage;
  // An absent pair is not equal to a present pair whose two flags are both false, so choose one
  // form for "no edges" and keep to it.
  std::optional<AutoMeasurementEdgePairQuality> edge_pair;
  friend bool operator==(const AutoMeasurementQuality&, const AutoMeasurementQuality&) = default;
};

struct AutoMeasurementRoiQuality {
  AutoMeasurementDiagnosticStatus status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  std::string message;
  std::string reason;
  std::optional<double> brightness_mean;
  std::optional<double> brightness_minimum;
  std::optional<double> brightness_maximum;
  // Stored, not computed: setting the minimum to 40.0 and the maximum to 200.0 leaves this empty
  // until the writer also stores 160.0.
  std::optional<double> brightness_range;
  std::optional<double> contrast_score;
  // Empty means that no edge grade was given, which is not the same as the grade Invalid.
  std::optional<AutoMeasurementQualityLevel> edge_quality;
  std::uint32_t edge_point_count = 0;
  friend bool operator==(const AutoMeasurementRoiQuality&,
                         const AutoMeasurementRoiQuality&) = default;
};

struct AutoMeasurementImageQuality {
  // Not derived from the four partial statuses below. A writer that changes one of them has to
  // decide this one again.
  AutoMeasurementDiagnosticStatus status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  std::string message;
  AutoMeasurementDiagnosticStatus brightness_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  AutoMeasurementDiagnosticStatus contrast_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  AutoMeasurementDiagnosticStatus edge_strength_status =
      AutoMeasurementDiagnosticStatus::NotEvaluated;
  AutoMeasurementDiagnosticStatus sharpness_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  std::optional<double> brightness_mean;
  std::optional<double> near_white_ratio;
  std::optional<double> contrast_standard_deviation;
  std::optional<double> edge_strength;
  std::optional<double> sharpness;
  friend bool operator==(const AutoMeasurementImageQuality&,
                         const AutoMeasurementImageQuality&) = default;
};

struct AutoMeasurementRoiGuidance {
  AutoMeasurementDiagnosticStatus status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  std::string message;
  // The four partial statuses are independent of each other and of the overall status, so one can
  // stay NotEvaluated while the rest carry a verdict.
  AutoMeasurementDiagnosticStatus size_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  AutoMeasurementDiagnosticStatus boundary_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  AutoMeasurementDiagnosticStatus coverage_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  AutoMeasurementDiagnosticStatus shape_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  std::optional<std::uint32_t> roi_width;
  std::optional<std::uint32_t> roi_height;
  // A signed floating-point value, so the type itself does not rule out a negative clearance.
  std::optional<double> boundary_clearance_pixels;
  std::optional<double> target_clearance_pixels;
  friend bool operator==(const AutoMeasurementRoiGuidance&,
                         const AutoMeasurementRoiGuidance&) = default;
};

struct AutoMeasurementConfidence {
  // A type of its own with the same four names as CalibrationQualityLevel; scoped enumerations do
  // not convert into each other.
  AutoMeasurementConfidenceLevel level = AutoMeasurementConfidenceLevel::Unknown;
  std::string message;
  std::string reason;
  // The calibration grade in lower case ("unknown", "good", "check", "poor"), kept as text.
  std::string calibration_quality;
  // A second place for an ROI verdict: changing AutoMeasurementRoiQuality::status later does not
  // update it.
  AutoMeasurementDiagnosticStatus roi_quality = AutoMeasurementDiagnosticStatus::NotEvaluated;
  // Starts at Invalid, whereas AutoMeasurementQuality::level starts at Poor, so the two differ
  // until this one is set.
  AutoMeasurementQualityLevel feature_quality = AutoMeasurementQualityLevel::Invalid;
  AutoMeasurementResultStatus result_status = AutoMeasurementResultStatus::NotRun;
  friend bool operator==(const AutoMeasurementConfidence&,
                         const AutoMeasurementConfidence&) = default;
};

struct AutoMeasurementTrustworthiness {
  AutoMeasurementDiagnosticStatus status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  std::string message;
  std::string main_issue;
  std::string next_action;
  std::uint32_t evaluated_indicator_count = 0;
  friend bool operator==(const AutoMeasurementTrustworthiness&,
                         const AutoMeasurementTrustworthiness&) = default;
};

struct AutoMeasurementDiagnostics {
  AutoMeasurementRoiQuality roi_quality;
  AutoMeasurementImageQuality image_quality;
  AutoMeasurementRoiGuidance roi_guidance;
  AutoMeasurementConfidence confidence;
  AutoMeasurementTrustworthiness trustworthiness;
  // The five records above are held by value and exist even before evaluation; only this one can
  // be absent. std::optional stores the summary inline, which is why its full definition must be
  // included.
  std::optional<AutoMeasurementRepeatabilitySummary> repeatability;
  friend bool operator==(const AutoMeasurementDiagnostics&,
                         const AutoMeasurementDiagnostics&) = default;
};

}  // namespace kestrum::model
