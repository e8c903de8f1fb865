// The rule text of a tolerance band (see describe_tolerance_rule.hpp). Limits need finite
// numbers in the right order; anything else is shown as invalid rather than guessed.
#include "application/workflow/describe_tolerance_rule.hpp"

#include <cmath>

#include "base/trim_white_space.hpp"
#include "domain/text/format_number.hpp"

namespace kestrum::application {
namespace {

// An absent value and a NaN or infinity fail the same test, so the callers below may dereference a
// value once it has passed.
bool finite(const std::optional<double>& value) {
  return value && std::isfinite(*value);
}

struct Limits {
  double lower;
  double upper;
};

// Outside MinMax mode the band is built around a target: target 10.0, minus 0.1 and plus 0.2 give
// 9.9 to 10.2.
std::optional<Limits> limits_of(const model::AutoMeasurementTolerance& tolerance) {
  if (tolerance.mode == model::AutoMeasurementToleranceMode::MinMax) {
    // Equal limits pass and describe a band of one value; a maximum below the minimum gives no
    // limits.
    if (finite(tolerance.minimum_value) && finite(tolerance.maximum_value) &&
        *tolerance.maximum_value >= *tolerance.minimum_value) {
      return Limits{*tolerance.minimum_value, *tolerance.maximum_value};
    }
    return std::nullopt;
  }
  // Both tolerances are magnitudes, the minus one being subtracted, so a negative value is refused
  // instead of moving a limit past the target.
  if (finite(tolerance.target_value) && finite(tolerance.tolerance_plus) &&
      finite(tolerance.tolerance_minus) && *tolerance.tolerance_plus >= 0.0 &&
      *tolerance.tolerance_minus >= 0.0) {
    return Limits{*tolerance.target_value - *tolerance.tolerance_minus,
                  *tolerance.target_value + *tolerance.tolerance_plus};
  }
  return std::nullopt;
}

}  // namespace

std::string describe_tolerance_rule(const std::optional<model::AutoMeasurementTolerance>& tolerance,
                                    model::AutoMeasurementEvaluationMode mode) {
  if (mode == model::AutoMeasurementEvaluationMode::MeasureOnly) return "Rule: Measure Only";
  // Tested before the numbers, so a disabled band with unusable numbers reads as not evaluated,
  // not as invalid.
  if (!tolerance || !tolerance->enabled) return "Rule: Check OK/NG | Not evaluated";
  const std::optional<Limits> limits = limits_of(*tolerance);
  if (!limits) return "Rule: Check OK/NG | Invalid";
  return "Rule: Check OK/NG | limits " + domain::format_fixed(limits->lower, 3) + " to " +
         domain::format_fixed(limits->upper, 3) + " " +
         std::string(base::trim_white_space(tolerance->unit));
}

}  // namespace kestrum::application
