// NaN fails both comparisons, so it is refused with every value outside [0, 1].
#include "domain/validation/validate_unit_score.hpp"

#include <string>

#include "domain/validation/content_failure.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_unit_score(std::string_view label, double value) {
  return validate_unit_score("recipe_alignment_score_invalid", label, value);
}

std::expected<void, model::CommandError> validate_unit_score(std::string_view code, std::string_view label,
                                                             double value) {
  if (value >= 0.0 && value <= 1.0) return {};
  return content_failure(std::string(code), std::string(label) + " must be between 0 and 1.");
}

}  // namespace kestrum::domain
