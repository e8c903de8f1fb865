// Publishes one file of a report folder so that a reader, and the disk after a crash or power
// cut, holds either the earlier file or the whole new one: the bytes go to a new hidden
// temporary file beside the target (".{kind}.{32 hex}.tmp"), are flushed, take the target's
// name in one rename, and the folder is flushed. No backup is kept and nothing is written
// through a link: the temporary file is created new and the target replaced by the rename.
//
// Codes start with the output kind: "_path_invalid" (no parent; not recoverable),
// "_directory_failed" (creating or flushing the parent folders), "_write_failed" (the temporary
// file, the rename without an earlier target, the final flush of the folder), "_replace_failed"
// (the rename over an earlier target: "Unable to replace '{path}': {cause}."). Any failure
// after the temporary file exists removes it.
//
// Usage (on a blocking worker):
//   if (auto done = write_report_file_atomically(ports, folder / "inspection_results.csv", bytes,
//                                                "inspection_csv"); !done) return std::unexpected(done.error());
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "model/command_error.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> write_report_file_atomically(const platform::DurablePorts& ports,
                                                                      const platform::Path& target,
                                                                      std::string_view bytes, std::string_view kind);
std::expected<void, model::CommandError> write_report_file_atomically(const platform::DurablePorts& ports,
                                                                      const platform::Path& target,
                                                                      std::span<const std::uint8_t> bytes,
                                                                      std::string_view kind);

// Creates a report folder with its missing parents, each created folder flushed with the one
// holding it. Answers the failed step's path and error for the caller's own code and action.
struct ReportDirectoryFailure {
  platform::Path path;
  platform::IoError error;
};
std::expected<void, ReportDirectoryFailure> create_report_directory(platform::FileSystem& file_system,
                                                                    const platform::Path& folder);

}  // namespace kestrum::application
