// A saved result folder, a kind folder or the archive root must be a real directory: the name
// itself is examined, so a link put in its place never leads a check or a copy elsewhere.
// A name that cannot be examined (a missing one included) answers the operating system's text.
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> check_archive_source_file(platform::FileSystem& file_system,
                                                                   const platform::Path& folder);

}  // namespace kestrum::application
