/*
 * Checks one optional tolerance band and answers with the first rule it breaks. An absent or
 * disabled band passes at once; otherwise the unit is tested, and then the mode decides which
 * numbers are read. The numbers of the other mode are ignored, so leftovers from a change of mode
 * do no harm.
 */
#include "domain/validation/validate_auto_measurement_tolerance.hpp"

#include <cmath>

#include "base/trim_white_space.hpp"
#include "domain/validation/content_failure.hpp"

namespace kestrum::domain {
namespace {

// False for an absent value too, so callers may dereference after it succeeds.
bool finite(const std::optional<double>& value) {
  return value && std::isfinite(*value);
}

std::unexpected<model::CommandError> tolerance_invalid(const char* message) {
  return content_failure("recipe_tolerance_invalid", message);
}

}  // namespace

std::expected<void, model::CommandError> validate_auto_measurement_tolerance(
    const std::optional<model::AutoMeasurementTolerance>& tolerance) {
  if (!tolerance || !tolerance->enabled) return {};
  if (base::is_blank(tolerance->unit)) {
    return content_failure("recipe_tolerance_unit_required", "Enabled tolerance requires a unit.");
  }
  if (tolerance->mode == model::AutoMeasurementToleranceMode::TargetPlusMinus) {
    // Written so that NaN, which compares false, fails.
    if (finite(tolerance->target_value) && finite(tolerance->tolerance_plus) && finite(tolerance->tolerance_minus) &&
        *tolerance->tolerance_plus >= 0.0 && *tolerance->tolerance_minus >= 0.0) {
      return {};
    }
    return tolerance_invalid("Target ± tolerance requires a finite target and non-negative plus/minus values.");
  }
  // Missing limits are split from non-finite ones only to give a more exact message; the code is
  // the same.
  if (!tolerance->minimum_value || !tolerance->maximum_value) {
    return tolerance_invalid("Min/Max tolerance requires both limits.");
  }
  // The dereferences are reached only once both limits are known to be present and finite.
  if (!finite(tolerance->minimum_value) || !finite(tolerance->maximum_value) ||
      *tolerance->minimum_value > *tolerance->maximum_value) {
    return tolerance_invalid("Min/Max tolerance requires finite limits with minimum not greater than maximum.");
  }
  return {};
}

}  // namespace kestrum::domain
