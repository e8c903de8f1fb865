// Confidence and trustworthiness of a tool result.
#include <gtest/gtest.h>

#include "domain/auto_measurement/confidence.hpp"
#include "domain/auto_measurement/quality.hpp"
#include "domain/auto_measurement/tolerance.hpp"
#include "domain/auto_measurement/tool_result.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementConfidenceLevel;
using kestrum::model::AutoMeasurementEvaluationMode;
using kestrum::model::AutoMeasurementQualityLevel;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;
using Status = kestrum::model::AutoMeasurementDiagnosticStatus;
using Level = kestrum::model::AutoMeasurementConfidenceLevel;

namespace {

// Built once by a lambda so the tool can be const and shared by the tests here. The name is not
// decoration: the trust message is put together from it, as in "Gap A looks trustworthy under the
// current setup.", so a new name changes the text expected in AllGoodIsTrustworthy.
const auto kTool = [] {
  auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{0, 0, 100, 100});
  tool.name = "Gap A";
  return tool;
}();

// Accepts 9.5 to 10.5 in the given unit. Only the unit varies between tests, because it decides
// whether a calibration is needed before the value can be judged.
kestrum::model::AutoMeasurementTolerance mm_tolerance(const char* unit = "mm") {
  kestrum::model::AutoMeasurementTolerance tol;
  tol.enabled = true;
  tol.target_value = 10;
  tol.tolerance_plus = tol.tolerance_minus = 0.5;
  tol.unit = unit;
  return tol;
}

// Builds a result that holds exactly one measured value. The length is fixed at 500 pixels, so a
// calibration of 0.02 turns it into 10, the target of mm_tolerance, and a tolerance check passes.
// Without a calibration no millimetre value exists, and the same call gives the case where the
// tolerance cannot be judged.
kestrum::model::AutoMeasurementToolResult with_value(const std::optional<kestrum::model::CalibrationInfo>& calibration,
                                                     AutoMeasurementEvaluationMode mode, const char* unit = "mm") {
  auto result = am::build_tool_result(kTool, AutoMeasurementResultStatus::Measured, "");
  // Set by hand, since no tool ran to grade the measurement. The tests that expect a Good
  // confidence level start from this grade.
  result.quality.level = AutoMeasurementQualityLevel::Good;
  result.values.push_back(am::evaluate_tolerance("Gap", 500, calibration, mode, mm_tolerance(unit)));
  // The order matters from here on: the status is derived from the values, so it has to follow the
  // push_back, and the message is chosen from that status. Measured and the empty text given to
  // build_tool_result are only placeholders until these two lines replace them.
  result.status = am::tool_status_from_values(result.values);
  // Reading values[0] is valid because one value was pushed just above.
  result.message = am::tool_result_message(result.status, result.values[0].tolerance, false);
  return result;
}

// The text goes into reason, not message, because the next action of a poor ROI is expected to be
// this reason. Each of the three helpers uses its own wording, so a test can tell which indicator
// a text was taken from.
kestrum::model::AutoMeasurementRoiQuality roi_quality(Status s) {
  kestrum::model::AutoMeasurementRoiQuality q;
  q.status = s;
  q.reason = "reason of the ROI";
  return q;
}
// Unlike the ROI helper this one fills message, the field that becomes the next action when the
// image is the main issue.
kestrum::model::AutoMeasurementImageQuality image_quality(Status s) {
  kestrum::model::AutoMeasurementImageQuality q;
  q.status = s;
  q.message = "message of the image";
  return q;
}
kestrum::model::AutoMeasurementRoiGuidance guidance(Status s) {
  kestrum::model::AutoMeasurementRoiGuidance g;
  g.status = s;
  g.message = "message of the guidance";
  return g;
}

}  // namespace

// A tool that stopped before measuring has a result but no values. Its confidence is Poor, yet
// trustworthiness is NotEvaluated rather than Poor, and the main issue is the text of the result
// itself, so the user reads why nothing was measured.
TEST(Confidence, ResultWithoutMeasurement) {
  const auto result = am::build_tool_result(kTool, AutoMeasurementResultStatus::Warning, "Draw and enable a Search ROI before running this tool.");
  const auto d = am::no_valid_roi_diagnostics();
  const auto c = am::assess_measurement_confidence(std::nullopt, 1280, 720, kTool.evaluation_mode, result,
                                                   d.roi_quality.status, d.image_quality.status, d.roi_guidance.status);
  EXPECT_EQ(c.level, Level::Poor);
  EXPECT_EQ(c.calibration_quality, "unknown");
  const auto t = am::assess_trustworthiness(kTool, result, d.roi_quality, d.image_quality, d.roi_guidance, c.level);
  EXPECT_EQ(t.status, Status::NotEvaluated);
  EXPECT_EQ(t.main_issue, "Draw and enable a Search ROI before running this tool.");
  // Zero, although a confidence level of Poor was passed in: without a measurement that level does
  // not count as an evaluated indicator.
  EXPECT_EQ(t.evaluated_indicator_count, 0u);
}

// A tolerance in millimetres cannot be checked on a length known only in pixels. This outranks the
// other indicators: ROI, image and guidance are all Good here, and both assessments still end at
// Poor.
TEST(Confidence, MillimetreToleranceWithoutCalibration) {
  const auto result = with_value(std::nullopt, AutoMeasurementEvaluationMode::ToleranceCheck);
  const auto c = am::assess_measurement_confidence(std::nullopt, 1280, 720, AutoMeasurementEvaluationMode::ToleranceCheck,
                                                   result, Status::Good, Status::Good, Status::Good);
  EXPECT_EQ(c.level, Level::Poor);
  EXPECT_EQ(c.message, "Recheck calibration.");
  EXPECT_EQ(c.reason, "Calibration is required for millimeter tolerance.");
  const auto t = am::assess_trustworthiness(kTool, result, roi_quality(Status::Good), image_quality(Status::Good),
                                            guidance(Status::Good), c.level);
  EXPECT_EQ(t.status, Status::Poor);
  EXPECT_EQ(t.main_issue, "Calibration required.");
  // One, not five: the missing calibration settles the verdict alone, and the three Good
  // indicators passed in are not counted.
  EXPECT_EQ(t.evaluated_indicator_count, 1u);

  // Measure-only: the tolerance is not configured, so neither rule applies.
  const auto plain = with_value(std::nullopt, AutoMeasurementEvaluationMode::MeasureOnly);
  EXPECT_EQ(am::assess_measurement_confidence(std::nullopt, 1280, 720, AutoMeasurementEvaluationMode::MeasureOnly, plain,
                                              Status::Good, Status::Good, Status::Good)
                .level,
            Level::Good);
  // A "Px" tolerance is judged in pixels.
  const auto px = with_value(std::nullopt, AutoMeasurementEvaluationMode::ToleranceCheck, "Px");
  // The capital P checks that the unit is matched without regard to case. Only the main issue is
  // compared, because 500 pixels lie far outside 9.5 to 10.5 and the verdict may be bad for that
  // reason; what must not appear is a demand for calibration.
  EXPECT_NE(am::assess_trustworthiness(kTool, px, roi_quality(Status::Good), image_quality(Status::Good),
                                       guidance(Status::Good), Level::Good)
                .main_issue,
            "Calibration required.");
}

// Calibration is graded by the length of its reference line and by the frame size it was made on.
// With the frame size matching, a length of 60 gives "check" and 30 gives poor. All other inputs
// are Good, so the grade alone pulls the confidence down.
TEST(Confidence, CalibrationGrades) {
  const auto check_cal = kestrum::test::calibration(0.02, 1280, 720, 60.0);  // short line: "check"
  const auto result = with_value(check_cal, AutoMeasurementEvaluationMode::ToleranceCheck);
  const auto c = am::assess_measurement_confidence(check_cal, 1280, 720, AutoMeasurementEvaluationMode::ToleranceCheck,
                                                   result, Status::Good, Status::Good, Status::Good);
  // The calibration grade caps the level: the value is 500 * 0.02 = 10, exactly on target, and the
  // confidence is still only Check.
  EXPECT_EQ(c.level, Level::Check);
  EXPECT_EQ(c.calibration_quality, "check");
  const auto poor_cal = kestrum::test::calibration(0.02, 1280, 720, 30.0);
  EXPECT_EQ(am::assess_measurement_confidence(poor_cal, 1280, 720, AutoMeasurementEvaluationMode::ToleranceCheck,
                                              with_value(poor_cal, AutoMeasurementEvaluationMode::ToleranceCheck),
                                              Status::Good, Status::Good, Status::Good)
                .reason,
            "Calibration quality is poor.");
  // A good line made on another frame size is only "check".
  EXPECT_EQ(am::assess_measurement_confidence(kestrum::test::calibration(0.02, 640, 480), 1280, 720,
                                              AutoMeasurementEvaluationMode::MeasureOnly, result, Status::Good,
                                              Status::Good, Status::Good)
                .calibration_quality,
            "check");
}

// The reference case with nothing to complain about. It uses the default line length of the
// calibration helper and the same frame size as the image, so a change that makes a grade stricter
// shows up here first.
TEST(Trust, AllGoodIsTrustworthy) {
  const auto cal = kestrum::test::calibration(0.02, 1280, 720);
  const auto result = with_value(cal, AutoMeasurementEvaluationMode::ToleranceCheck);
  // ASSERT, because the rest of the test means nothing unless the value really passed its
  // tolerance.
  ASSERT_EQ(result.status, AutoMeasurementResultStatus::Ok);
  const auto c = am::assess_measurement_confidence(cal, 1280, 720, AutoMeasurementEvaluationMode::ToleranceCheck, result,
                                                   Status::Good, Status::Good, Status::Good);
  EXPECT_EQ(c.level, Level::Good);
  const auto t = am::assess_trustworthiness(kTool, result, roi_quality(Status::Good), image_quality(Status::Good),
                                            guidance(Status::Good), c.level);
  EXPECT_EQ(t.status, Status::Good);
  EXPECT_EQ(t.message, "Gap A looks trustworthy under the current setup.");
  // A dash stands for "no issue"; the field is not left empty.
  EXPECT_EQ(t.main_issue, "-");
  // Five is the full count; the tests with missing diagnostics expect fewer.
  EXPECT_EQ(t.evaluated_indicator_count, 5u);
}

// A value was measured, but the ROI, image and guidance diagnostics are all missing. That takes
// three of the five indicators away and leaves two. What is left is good, yet the verdict is
// NotEvaluated, since good news from a part of the indicators is not enough to call a result
// trustworthy.
TEST(Trust, NoValidRoiCountsTwoIndicators) {
  const auto result = with_value(std::nullopt, AutoMeasurementEvaluationMode::MeasureOnly);
  const auto d = am::no_valid_roi_diagnostics();
  const auto c = am::assess_measurement_confidence(std::nullopt, 1280, 720, AutoMeasurementEvaluationMode::MeasureOnly,
                                                   result, d.roi_quality.status, d.image_quality.status,
                                                   d.roi_guidance.status);
  // Indicators that were not evaluated do not lower the confidence level; only the trust verdict
  // reacts to them.
  EXPECT_EQ(c.level, Level::Good);
  const auto t = am::assess_trustworthiness(kTool, result, d.roi_quality, d.image_quality, d.roi_guidance, c.level);
  EXPECT_EQ(t.status, Status::NotEvaluated);
  EXPECT_EQ(t.message, "Trustworthiness could not be fully evaluated under the current setup.");
  EXPECT_EQ(t.evaluated_indicator_count, 2u);
}

// The worst indicator sets the status, and it also supplies the main issue and the next action.
// Here the ROI is Poor and the image only a Warning, so the texts come from the ROI.
TEST(Trust, PoorIndicatorWinsOverAnEarlierWarning) {
  const auto result = with_value(std::nullopt, AutoMeasurementEvaluationMode::MeasureOnly);
  const auto t = am::assess_trustworthiness(kTool, result, roi_quality(Status::Poor), image_quality(Status::Warning),
                                            guidance(Status::Good), Level::Poor);
  EXPECT_EQ(t.status, Status::Poor);
  EXPECT_EQ(t.message, "Measurement is not stable enough to rely on under the current setup.");
  EXPECT_EQ(t.main_issue, "ROI quality needs attention.");
  EXPECT_EQ(t.next_action, "reason of the ROI");

  // Image and guidance are equally Poor. The image is named, so the order in which indicators are
  // looked at breaks the tie and is part of the expected behaviour.
  const auto both = am::assess_trustworthiness(kTool, result, roi_quality(Status::Good), image_quality(Status::Poor),
                                               guidance(Status::Poor), Level::Poor);
  EXPECT_EQ(both.main_issue, "Image quality needs attention.");
  EXPECT_EQ(both.next_action, "message of the image");

  // With no Poor indicator a single Warning is enough to lose the Good verdict. The confidence
  // level Check is on the same step, and the guidance is named ahead of it.
  const auto warn = am::assess_trustworthiness(kTool, result, roi_quality(Status::Good), image_quality(Status::Good),
                                               guidance(Status::Warning), Level::Check);
  EXPECT_EQ(warn.status, Status::Warning);
  EXPECT_EQ(warn.message, "Measurement may need attention. Review the guidance.");
  EXPECT_EQ(warn.main_issue, "ROI setup needs attention.");
}

// The state before any run. The confidence level is Unknown here, whereas a run that fails to
// measure gives Poor, so the two cases can be told apart.
TEST(DefaultDiagnostics, EveryIndicatorNotEvaluated) {
  const auto d = am::default_auto_diagnostics();
  EXPECT_EQ(d.roi_quality.message, "ROI quality has not been evaluated.");
  EXPECT_EQ(d.confidence.level, Level::Unknown);
  EXPECT_EQ(d.confidence.reason, "No measurement result.");
  EXPECT_EQ(d.confidence.feature_quality, AutoMeasurementQualityLevel::Invalid);
  EXPECT_EQ(d.confidence.result_status, AutoMeasurementResultStatus::NotRun);
  EXPECT_EQ(d.trustworthiness.next_action, "Run the measurement and review details.");
  // Optional members stay empty instead of holding zero, which could be mistaken for a measured
  // figure.
  EXPECT_FALSE(d.repeatability);
  EXPECT_FALSE(d.image_quality.sharpness);
  // For a Warning, build_tool_result copies the message into the quality, grades it Poor with
  // score 0 and leaves the geometry at its "none" alternative, so a failed tool needs no further
  // filling in.
  const auto r = am::build_tool_result(kTool, AutoMeasurementResultStatus::Warning, "Circle not found.");
  EXPECT_EQ(r.quality.message, "Circle not found.");
  EXPECT_EQ(r.quality.level, AutoMeasurementQualityLevel::Poor);
  EXPECT_EQ(r.quality.score, 0.0);
  EXPECT_TRUE(std::holds_alternative<kestrum::model::AutoMeasurementGeometryNone>(r.geometry.value));
}
