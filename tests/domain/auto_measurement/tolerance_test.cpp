// Tolerance verdicts, tool status and the tool messages.
#include <gtest/gtest.h>

#include "domain/auto_measurement/tolerance.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementEvaluationMode;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementTolerance;
using kestrum::model::AutoMeasurementToleranceMode;
using kestrum::model::AutoMeasurementValue;
using kestrum::model::CalibrationInfo;

namespace {

// Each figure is optional so that a test can leave one out and reach the error for an incomplete
// tolerance. Nothing is checked here, and a negative plus is passed on as it is.
AutoMeasurementTolerance target(std::optional<double> t, std::optional<double> plus, std::optional<double> minus,
                                const char* unit = "mm") {
  AutoMeasurementTolerance tol;
  tol.enabled = true;
  tol.mode = AutoMeasurementToleranceMode::TargetPlusMinus;
  tol.target_value = t;
  tol.tolerance_plus = plus;
  tol.tolerance_minus = minus;
  tol.unit = unit;
  return tol;
}

// The bounds are not put in order: min_max(5, 4) stays inverted, as the test of that error needs.
AutoMeasurementTolerance min_max(std::optional<double> lo, std::optional<double> hi, const char* unit = "mm") {
  AutoMeasurementTolerance tol;
  tol.enabled = true;
  tol.mode = AutoMeasurementToleranceMode::MinMax;
  tol.minimum_value = lo;
  tol.maximum_value = hi;
  tol.unit = unit;
  return tol;
}

// The first fields are the input; from `configured` on they are what the verdict must show.
// `value_unit` is the unit of the measured value, which can differ from the unit of the tolerance.
struct ToleranceCase {
  const char* name;
  double pixels;
  std::optional<CalibrationInfo> calibration;
  AutoMeasurementEvaluationMode mode;
  std::optional<AutoMeasurementTolerance> tolerance;
  bool configured;
  AutoMeasurementResultStatus status;
  const char* message;
  const char* value_unit;
  bool has_limits;
};

class Tolerance : public ::testing::TestWithParam<ToleranceCase> {};

const auto kCheck = AutoMeasurementEvaluationMode::ToleranceCheck;
const auto kMeasureOnly = AutoMeasurementEvaluationMode::MeasureOnly;
// At 0.02 mm per pixel, the 500 px used in most rows are 10 mm, right on the usual target.
const CalibrationInfo kScale = kestrum::test::calibration(0.02, 1280, 720);

}  // namespace

TEST_P(Tolerance, JudgesTheValue) {
  const ToleranceCase& c = GetParam();
  const AutoMeasurementValue v = am::evaluate_tolerance("Width", c.pixels, c.calibration, c.mode, c.tolerance);
  EXPECT_EQ(v.label, "Width");
  EXPECT_EQ(v.pixels, c.pixels);
  EXPECT_EQ(v.unit, c.value_unit);
  EXPECT_EQ(v.tolerance.configured, c.configured);
  EXPECT_EQ(v.tolerance.status, c.status);
  EXPECT_EQ(v.tolerance.message, c.message);
  // The limits come as a pair: both are present once the value has been judged, and both are
  // absent when it could not be.
  EXPECT_EQ(v.tolerance.lower_limit.has_value(), c.has_limits);
  EXPECT_EQ(v.tolerance.upper_limit.has_value(), c.has_limits);
}

// With target 10 ± 0.5 the limits are 9.5 and 10.5 mm. 525 px give 10.5 mm, which is still Ok
// because the limit is inclusive, and 400 px give 8 mm, below the lower one. In "pixel_unit" the
// limits are in pixels, so the raw 500 is compared with 10.5 and fails although the value is shown
// in mm. A tolerance that is incomplete or contradictory is an Error, whereas a missing
// calibration is only NotEvaluated. At 1e308 the product overflows, which is treated like no
// calibration at all.
INSTANTIATE_TEST_SUITE_P(
    Table, Tolerance,
    ::testing::Values(
        ToleranceCase{"inside", 500, kScale, kCheck, target(10, 0.5, 0.5), true, AutoMeasurementResultStatus::Ok,
                      "Measured value is inside tolerance.", "mm", true},
        ToleranceCase{"uncalibrated", 500, std::nullopt, kCheck, target(10, 0.5, 0.5), true,
                      AutoMeasurementResultStatus::NotEvaluated, "Calibration is required to evaluate mm tolerance.",
                      "px", false},
        ToleranceCase{"pixel_unit", 500, kScale, kCheck, target(10, 0.5, 0.5, "PX"), true, AutoMeasurementResultStatus::Ng,
                      "Measured value is above upper limit.", "mm", true},
        ToleranceCase{"on_the_limit", 525, kScale, kCheck, target(10, 0.5, 0.5), true, AutoMeasurementResultStatus::Ok,
                      "Measured value is inside tolerance.", "mm", true},
        ToleranceCase{"below", 400, kScale, kCheck, target(10, 0.5, 0.5), true, AutoMeasurementResultStatus::Ng,
                      "Measured value is below lower limit.", "mm", true},
        ToleranceCase{"negative_plus", 500, kScale, kCheck, target(10, -0.1, 0.5), true,
                      AutoMeasurementResultStatus::Error,
                      "Tolerance values must be finite; plus and minus must be non-negative.", "mm", false},
        ToleranceCase{"missing_minus", 500, kScale, kCheck, target(10, 0.5, std::nullopt), true,
                      AutoMeasurementResultStatus::Error,
                      "Target tolerance requires target, plus tolerance, and minus tolerance.", "mm", false},
        ToleranceCase{"inverted_min_max", 500, kScale, kCheck, min_max(5, 4), true, AutoMeasurementResultStatus::Error,
                      "Minimum tolerance value must be less than or equal to maximum value.", "mm", false},
        ToleranceCase{"missing_max", 500, kScale, kCheck, min_max(5, std::nullopt), true,
                      AutoMeasurementResultStatus::Error, "Min/Max tolerance requires both minimum and maximum values.",
                      "mm", false},
        ToleranceCase{"min_max_inside", 500, kScale, kCheck, min_max(9, 11), true, AutoMeasurementResultStatus::Ok,
                      "Measured value is inside tolerance.", "mm", true},
        ToleranceCase{"measure_only", 500, kScale, kMeasureOnly, target(10, 0.5, 0.5), false,
                      AutoMeasurementResultStatus::NotEvaluated, "Tolerance is not configured.", "mm", false},
        ToleranceCase{"no_tolerance", 500, std::nullopt, kCheck, std::nullopt, false,
                      AutoMeasurementResultStatus::NotEvaluated, "Tolerance is not configured.", "px", false},
        ToleranceCase{"overflowing_scale", 500, kestrum::test::calibration(1e308, 1280, 720), kCheck,
                      target(10, 0.5, 0.5), true, AutoMeasurementResultStatus::NotEvaluated,
                      "Calibration is required to evaluate mm tolerance.", "px", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A disabled tolerance is not judged, but its mode and unit are still reported. Without any
// tolerance the mode is empty and the unit falls back to "mm".
TEST(ToleranceDefaults, DisabledToleranceKeepsItsModeAndUnit) {
  auto tol = min_max(1, 2, "px");
  tol.enabled = false;
  const auto v = am::evaluate_tolerance("Gap", 3, std::nullopt, kCheck, tol);
  EXPECT_FALSE(v.tolerance.configured);
  EXPECT_EQ(v.tolerance.mode, AutoMeasurementToleranceMode::MinMax);
  EXPECT_EQ(v.tolerance.unit, "px");
  const auto none = am::default_tolerance_result(std::nullopt);
  EXPECT_FALSE(none.mode);
  EXPECT_EQ(none.unit, "mm");
}

TEST(ToleranceDefaults, LimitsOfAJudgedValue) {
  const auto v = am::evaluate_tolerance("Width", 500, kScale, kCheck, target(10, 0.5, 0.5));
  // The value is a product with 0.02, which has no exact binary form, so it is compared with a
  // small allowance. The limits 9.5 and 10.5 are exact and can be compared directly.
  EXPECT_DOUBLE_EQ(v.value, 10.0);
  EXPECT_EQ(*v.tolerance.lower_limit, 9.5);
  EXPECT_EQ(*v.tolerance.upper_limit, 10.5);
  EXPECT_EQ(v.tolerance.unit, "mm");
}

namespace {

// Fills in just the label and the verdict, leaving the measured figures at their defaults. The
// message contains the label, so a test can see whose message was passed on.
AutoMeasurementValue value_with(AutoMeasurementResultStatus status, bool configured = true, const char* label = "Width") {
  AutoMeasurementValue v;
  v.label = label;
  v.tolerance.configured = configured;
  v.tolerance.status = status;
  v.tolerance.message = "message of " + std::string(label);
  return v;
}

using S = AutoMeasurementResultStatus;

// `status` is the status of the whole tool that must follow from the verdicts of its values.
struct StatusCase {
  const char* name;
  std::vector<AutoMeasurementValue> values;
  AutoMeasurementResultStatus status;
};

class ToolStatus : public ::testing::TestWithParam<StatusCase> {};

}  // namespace

TEST_P(ToolStatus, FollowsTheConfiguredValues) {
  EXPECT_EQ(am::tool_status_from_values(GetParam().values), GetParam().status);
}

// The rows fix an order of precedence among configured values: Error beats Ng, Ng beats
// NotEvaluated, and NotEvaluated beats Ok. One value that could not be judged therefore keeps the
// tool at Measured, since Ok would claim more than was checked. Unconfigured values are ignored
// even if they say Ng, and with no configured value left the tool is simply Measured. The mixed
// rows with Error put it last, so stopping at the first bad value would not pass.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolStatus,
    ::testing::Values(StatusCase{"none", {}, S::Measured},
                      StatusCase{"unconfigured", {value_with(S::Ng, false)}, S::Measured},
                      StatusCase{"ok_ng", {value_with(S::Ok), value_with(S::Ng)}, S::Ng},
                      StatusCase{"ok_not_evaluated", {value_with(S::Ok), value_with(S::NotEvaluated)}, S::Measured},
                      // An NG value does not hide behind a missing calibration of the other value.
                      StatusCase{"ng_not_evaluated", {value_with(S::Ng), value_with(S::NotEvaluated)}, S::Ng},
                      StatusCase{"error_not_evaluated", {value_with(S::NotEvaluated), value_with(S::Error)}, S::Error},
                      StatusCase{"error_ng", {value_with(S::Ng), value_with(S::Error)}, S::Error},
                      StatusCase{"all_ok", {value_with(S::Ok), value_with(S::Ok)}, S::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolMessages, OneValueTools) {
  // The last argument tells whether there is a quality warning. A configured tolerance keeps its
  // own message even when that flag is set.
  const auto judged = value_with(S::Ok);
  EXPECT_EQ(am::tool_result_message(S::Ok, judged.tolerance, true), "message of Width");
  // The same holds when the value could not be judged: the message says why, although the tool's
  // status is only Measured.
  const auto uncal = value_with(S::NotEvaluated);
  EXPECT_EQ(am::tool_result_message(S::Measured, uncal.tolerance, false), "message of Width");
  // Without a configured tolerance there is no verdict to report, so the quality flag alone
  // decides between the warning and the neutral text.
  const auto plain = value_with(S::NotEvaluated, false);
  EXPECT_EQ(am::tool_result_message(S::Measured, plain.tolerance, true),
            "Measured with a quality warning. Check ROI, focus, lighting, and background.");
  EXPECT_EQ(am::tool_result_message(S::Measured, plain.tolerance, false), "Tolerance is not configured.");
}

TEST(ToolMessages, WidthAndHeight) {
  // Where the status is derived from the values, the check covers both steps together: Ng and Ok
  // give Ng, and the message names only the dimension that failed.
  const std::vector<AutoMeasurementValue> width_ng{value_with(S::Ng, true, "Width"), value_with(S::Ok, true, "Height")};
  EXPECT_EQ(am::evaluate_size_tolerances(am::tool_status_from_values(width_ng), width_ng, false),
            "Width outside tolerance.");
  const std::vector<AutoMeasurementValue> both_ng{value_with(S::Ng, true, "Width"), value_with(S::Ng, true, "Height")};
  EXPECT_EQ(am::evaluate_size_tolerances(S::Ng, both_ng, false), "Width and Height outside tolerance.");
  // The height could not be judged, so it must neither be named as outside nor hide the failed
  // width.
  const std::vector<AutoMeasurementValue> ng_uncal{value_with(S::Ng, true, "Width"),
                                                   value_with(S::NotEvaluated, true, "Height")};
  EXPECT_EQ(am::evaluate_size_tolerances(am::tool_status_from_values(ng_uncal), ng_uncal, false),
            "Width outside tolerance.");
  // Here the status is Measured, not Ok, because one value lacks a verdict. The text is the fixed
  // calibration message, not the "message of Height" that the value carries.
  const std::vector<AutoMeasurementValue> uncal{value_with(S::Ok, true, "Width"),
                                                value_with(S::NotEvaluated, true, "Height")};
  EXPECT_EQ(am::evaluate_size_tolerances(am::tool_status_from_values(uncal), uncal, false),
            "Calibration is required to evaluate mm tolerance.");
  // For an error the message of the faulty value is passed on, even though it is the second one.
  const std::vector<AutoMeasurementValue> error{value_with(S::Ok, true, "Width"), value_with(S::Error, true, "Height")};
  EXPECT_EQ(am::evaluate_size_tolerances(S::Error, error, false), "message of Height");
  // The quality flag is set, yet configured tolerances that are met take precedence over the
  // warning.
  const std::vector<AutoMeasurementValue> ok{value_with(S::Ok, true, "Width"), value_with(S::Ok, true, "Height")};
  EXPECT_EQ(am::evaluate_size_tolerances(S::Ok, ok, true), "Configured Width / Height tolerances are OK.");
  // With both values unconfigured, the quality flag again decides, but the warning has its own
  // Width / Height wording.
  const std::vector<AutoMeasurementValue> plain{value_with(S::NotEvaluated, false), value_with(S::NotEvaluated, false)};
  EXPECT_EQ(am::evaluate_size_tolerances(S::Measured, plain, true), "Width / Height measured with a quality warning.");
  EXPECT_EQ(am::evaluate_size_tolerances(S::Measured, plain, false), "Tolerance is not configured.");
}
