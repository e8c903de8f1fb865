// The default-constructed measurement records are the states the engine starts from: a tool
// result before any evaluation, the "none" geometry, a result without a measurement.
#include <gtest/gtest.h>

#include <variant>

#include "model/auto_measurement.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::model {
namespace {

TEST(MeasurementModelDefaults, DiagnosticsStartNotEvaluated) {
  // A const object without an initialiser compiles only if its class has a constructor of its own
  // or its members have defaults.
  const AutoMeasurementDiagnostics diagnostics;
  EXPECT_EQ(diagnostics.roi_quality.status, AutoMeasurementDiagnosticStatus::NotEvaluated);
  EXPECT_EQ(diagnostics.image_quality.sharpness_status,
            AutoMeasurementDiagnosticStatus::NotEvaluated);
  EXPECT_EQ(diagnostics.roi_guidance.shape_status, AutoMeasurementDiagnosticStatus::NotEvaluated);
  EXPECT_EQ(diagnostics.confidence.level, AutoMeasurementConfidenceLevel::Unknown);
  EXPECT_EQ(diagnostics.confidence.feature_quality, AutoMeasurementQualityLevel::Invalid);
  EXPECT_EQ(diagnostics.confidence.result_status, AutoMeasurementResultStatus::NotRun);
  EXPECT_EQ(diagnostics.trustworthiness.evaluated_indicator_count, 0u);
  // An empty optional means there is no such record at all, which differs from a record present
  // with the status NotEvaluated.
  EXPECT_FALSE(diagnostics.roi_quality.edge_quality.has_value());
  EXPECT_FALSE(diagnostics.repeatability.has_value());
}

TEST(MeasurementModelDefaults, ToolResultWithoutMeasurement) {
  const AutoMeasurementToolResult result;
  EXPECT_TRUE(std::holds_alternative<AutoMeasurementGeometry::None>(result.geometry.value));
  // The same enumeration starts as Poor here but as Invalid in the confidence's feature_quality,
  // so the two defaults cannot be merged.
  EXPECT_EQ(result.quality.level, AutoMeasurementQualityLevel::Poor);
  EXPECT_EQ(result.quality.score, 0.0);
  EXPECT_FALSE(result.quality.edge_pair.has_value());
  EXPECT_TRUE(result.values.empty());
}

TEST(MeasurementModelDefaults, ManualResultEvidenceIsEmpty) {
  const ManualMeasurementResult result;
  EXPECT_TRUE(result.evidence_id.empty());
  EXPECT_TRUE(result.frame_source.empty());
  // Absence shows as zeros and empty fields here, not through has_value(). A frame numbered 0
  // therefore cannot be told from no frame by its number alone.
  EXPECT_EQ(result.frame_sequence, 0u);
  EXPECT_EQ(result.captured_at_ms, 0u);
  EXPECT_TRUE(result.frame_hash.empty());
}

}  // namespace
}  // namespace kestrum::model
