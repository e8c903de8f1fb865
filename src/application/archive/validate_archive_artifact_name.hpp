// An artifact name is one plain file name inside its result folder: not empty, no leading dot
// (so no hidden file, backup or temporary file of the durable commit), no '/', ':' or '\'
// (no path, no drive), no C0 or C1 control character. Checked before any name becomes a path.
#pragma once

#include <expected>
#include <string_view>

#include "model/command_error.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> validate_archive_artifact_name(std::string_view name);

}  // namespace kestrum::application
