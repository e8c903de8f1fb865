// A run id (or a saved result's id) becomes a folder name: after trimming white space it must
// be ASCII letters, digits, '-' and '_' only, so ".." or "a/b" never reach a path. Answers the
// trimmed id.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "model/command_error.hpp"

namespace kestrum::application {

std::expected<std::string, model::CommandError> validate_auto_measurement_run_id(std::string_view text);

}  // namespace kestrum::application
