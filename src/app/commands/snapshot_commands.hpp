// The snapshot of the current frame: its preview JPEG written unchanged as
// "kestrum-<ms>-<sequence>.jpg" directly under Pictures/"KESTRUM Studio". Never overwrites a
// file and never writes a frame whose source was replaced before the write.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "model/command_error.hpp"

namespace kestrum::app {

inline constexpr const char* kSnapshotFolder = "KESTRUM Studio";

// "kestrum-" + ms + "-" + the sequence with at least six digits + ".jpg".
std::string snapshot_file_name(std::uint64_t ms, std::uint64_t sequence);

// Creates the parent folders, then the file only if none of that name exists, and writes all
// bytes (no flush to disk; a half-written file stays on a failed write).
std::expected<void, model::CommandError> write_snapshot_file(const std::filesystem::path& path,
                                                             std::span<const std::uint8_t> bytes);

}  // namespace kestrum::app
