// Reads the manifest or one artifact of a saved result whole, refusing anything that is not a
// regular file (a link, directory, FIFO or device) without reading through it, and hashes
// bytes as the manifest records them.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "model/command_error.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

std::expected<std::string, model::CommandError> read_archive_artifact(platform::FileSystem& file_system,
                                                                      const platform::Path& path);

// 64 lower-case hex digits, the form a manifest stores and compares byte for byte.
std::expected<std::string, model::CommandError> artifact_sha256(std::string_view bytes);

}  // namespace kestrum::application
