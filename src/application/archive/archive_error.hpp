// Every refusal of a saved result's checks is recoverable under one code: the folder may be
// repaired, or the export repeated, and the check asked again.
#pragma once

#include <string_view>

#include "model/command_error.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

model::CommandError archive_invalid_error(std::string_view message);
// The operating system's own text, as the user reads it for a file that cannot be examined.
model::CommandError archive_io_error(const platform::IoError& error);

}  // namespace kestrum::application
