// Helpers shared by command handlers: opening a folder or the bundled manual with the
// desktop's opener (xdg-open, started without a shell) and the Pictures-folder error.
// They keep no state.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/dispatch/application_handle.hpp"
#include "model/command_error.hpp"

namespace kestrum::app {

// "output_folder_not_found" unless `folder` is an existing directory; "open_output_failed"
// when the opener cannot be started.
std::expected<void, model::CommandError> open_in_explorer(const std::filesystem::path& folder);

// The texts of "manual_unavailable", which the served host also answers for a manual it cannot
// find: the resource folder not resolved (followed by the cause), and the manual not there.
inline constexpr std::string_view kManualUnresolvedPrefix = "Cannot find the bundled manual: ";
inline constexpr std::string_view kManualMissingMessage = "The bundled user manual is missing. Reinstall the official app.";

// Opens "manual/index.html" of the resource folder; `resource_dir` is the shell's answer
// (a path, or the description of why it could not be resolved).
std::expected<void, model::CommandError> open_bundled_manual(
    const std::expected<std::filesystem::path, FolderUnavailable>& resource_dir);

std::expected<std::filesystem::path, model::CommandError> map_pictures_dir_error(
    std::expected<std::filesystem::path, FolderUnavailable> pictures_dir);

// The Pictures folder the shell resolved once at start-up, or "pictures_directory_unavailable"
// (also for a host that offers none).
std::expected<std::filesystem::path, model::CommandError> resolve_pictures_dir(const ApplicationHandle& application);

}  // namespace kestrum::app
