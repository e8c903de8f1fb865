/*
 * Reads a file into memory and hashes bytes already in memory, as two separate steps, so a caller
 * can check and reuse one buffer. A single no-follow read gives both the type and the content,
 * which leaves no gap between checking a name and opening it.
 */
#include "application/archive/read_archive_artifact.hpp"

#include "application/archive/archive_error.hpp"
#include "application/archive/result_manifest_texts.hpp"
#include "base/sha256.hpp"

namespace kestrum::application {

std::expected<std::string, model::CommandError> read_archive_artifact(platform::FileSystem& file_system,
                                                                      const platform::Path& path) {
  auto read = file_system.read_file_no_follow(path);
  if (!read) return std::unexpected(archive_io_error(read.error()));
  // The type has to be tested although the read succeeded: a link or directory comes back as a
  // type, not as an error.
  if (read->type == platform::FileType::symlink || read->type == platform::FileType::directory) {
    return std::unexpected(archive_invalid_error(kArchiveArtifactNotRegularMessage));
  }
  // A FIFO, socket or device is no artifact either, but nothing the rule names: its read fails.
  if (read->type != platform::FileType::regular) return std::unexpected(archive_io_error(platform::not_regular_file_error()));
  return std::move(read->bytes);
}

std::expected<std::string, model::CommandError> artifact_sha256(std::string_view bytes) {
  auto hex = base::sha256_hex(bytes);
  // A failed hash is an error of its own, so it cannot be mistaken for a mismatch with the
  // manifest.
  if (!hex) return std::unexpected(archive_invalid_error("Unable to compute the SHA-256 of a result artifact."));
  return std::move(*hex);
}

}  // namespace kestrum::application
