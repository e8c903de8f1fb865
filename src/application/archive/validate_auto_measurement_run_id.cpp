/*
 * The checks run on the trimmed view, so callers must build their path from the answered string,
 * not from the text they passed.
 */
#include "application/archive/validate_auto_measurement_run_id.hpp"

#include <algorithm>

#include "base/trim_white_space.hpp"

namespace kestrum::application {

std::expected<std::string, model::CommandError> validate_auto_measurement_run_id(std::string_view text) {
  const std::string_view id = base::trim_white_space(text);
  // all_of is true for an empty range, so without the empty test an id of white space alone would
  // pass.
  const bool plain = !id.empty() && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  if (!plain) {
    return std::unexpected(model::CommandError::make_recoverable(
        "auto_measurement_run_id_invalid", "Auto Measurement run id may contain only letters, numbers, '-' and '_'."));
  }
  return std::string(id);
}

}  // namespace kestrum::application
