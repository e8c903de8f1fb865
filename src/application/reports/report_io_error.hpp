// The error of a failed file step of a report: "Unable to {action} '{path}': {cause}",
// recoverable, under the code the caller forms from its output kind.
#pragma once

#include <string_view>

#include "model/command_error.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

model::CommandError report_io_error(std::string code, std::string_view action, const platform::Path& path,
                                    std::string_view cause);

}  // namespace kestrum::application
