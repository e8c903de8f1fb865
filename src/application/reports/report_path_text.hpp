// The text form of a path in receipts and messages: its bytes as UTF-8, each invalid sequence
// replaced by U+FFFD.
#pragma once

#include <string>

#include "platform/file_system.hpp"

namespace kestrum::application {

std::string report_path_text(const platform::Path& path);

}  // namespace kestrum::application
