// Creates a directory with its missing parents, as `mkdir -p` does, through the file-system
// port, flushing nothing: the caller syncs what it needs durable. Answers the directories it
// created, outermost first. A name on the way that is no directory (a link to one counts as
// one) fails with ENOTDIR; a directory made by another writer meanwhile is taken as made.
#pragma once

#include <expected>
#include <vector>

#include "platform/file_system.hpp"

namespace kestrum::platform {

std::expected<std::vector<Path>, IoError> create_directories(FileSystem& file_system, const Path& directory);

}  // namespace kestrum::platform
