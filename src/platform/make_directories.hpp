// Creates a folder with its missing ancestors (as mkdir -p), optionally flushing what it
// created, and tells which step failed on which path so each caller words its own error.
// Refuses a name on the way that is no directory and a path none of whose ancestors exists.
// A link to a directory counts as a directory.
//
//   auto made = platform::make_directories(file_system, folder, platform::DirectorySync::created);
//   if (!made) ... made.error().step, .path, .error (the IoError; empty for the two refusals)
#pragma once

#include <cstdint>
#include <expected>

#include "platform/file_system.hpp"

namespace kestrum::platform {

enum class DirectorySync : std::uint8_t {
  none,     // nothing is flushed
  // Each created directory that holds another created one, deepest first, then the existing
  // ancestor holding the highest. The requested directory, when made here, is new and empty:
  // whatever its writer puts in it is flushed by that writer.
  created,
  always,   // as created, and the existing ancestor even when nothing was created
};

enum class DirectoryStep : std::uint8_t {
  inspect,        // asking for the status of a path on the way failed
  not_directory,  // a name on the way is no directory (path: that name)
  no_ancestor,    // no ancestor of the requested path exists (path: the requested one)
  create,         // mkdir failed (path: the one being made)
  sync_created,   // flushing a created directory failed
  sync_ancestor,  // flushing the existing ancestor failed
};

struct DirectoryFailure {
  DirectoryStep step = DirectoryStep::inspect;
  Path path;
  IoError error;
};

struct MadeDirectories {
  std::size_t created = 0;  // how many directories this call made
  Path existing_ancestor;   // the nearest one that existed (the requested one if it did)
};

std::expected<MadeDirectories, DirectoryFailure> make_directories(FileSystem& file_system, const Path& directory,
                                                                  DirectorySync sync);

}  // namespace kestrum::platform
