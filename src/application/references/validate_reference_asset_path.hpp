// The relative path rule of reference files: non-empty, every component a plain name (no
// root, no "." or "..", no empty component), resolved against the references root. Refuses
// anything else with "reference_path_invalid".
#pragma once

#include <expected>
#include <string_view>

#include "model/command_error.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

std::expected<platform::Path, model::CommandError> validate_reference_asset_path(const platform::Path& root,
                                                                                std::string_view relative);

}  // namespace kestrum::application
