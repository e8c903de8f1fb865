// Publishes one file of a report folder so that a reader, and the disk after a crash or power
// cut, holds either the earlier file or the whole new one: the bytes go to a new hidden
// temporary file beside the target (".{kind}.{32 hex}.tmp"), are flushed, take the target's
// name in one rename, and the folder is flushed (by the caller, once for several files, when it
// asks to). No backup is kept and nothing is written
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

// Who flushes the folder after the rename: this call, or the caller that publishes several
// files into one folder and flushes it once with flush_report_folder before it answers.
enum class ReportFolderFlush { each_file, by_caller };

std::expected<void, model::CommandError> write_report_file_atomically(
    const platform::DurablePorts& ports, const platform::Path& target, std::string_view bytes, std::string_view kind,
    ReportFolderFlush flush = ReportFolderFlush::each_file);
std::expected<void, model::CommandError> write_report_file_atomically(
    const platform::DurablePorts& ports, const platform::Path& target, std::span<const std::uint8_t> bytes,
    std::string_view kind, ReportFolderFlush flush = ReportFolderFlush::each_file);

// The flush of a folder whose files were published with ReportFolderFlush::by_caller. Fails as
// the publication of `last` (the last file published, of kind `last_kind`) fails when its own
// flush does.
std::expected<void, model::CommandError> flush_report_folder(const platform::DurablePorts& ports,
                                                             const platform::Path& folder, const platform::Path& last,
                                                             std::string_view last_kind);

// Creates a report folder with its missing parents, each created folder flushed with the one
// holding it. Answers the failed step's path and error for the caller's own code and action.
struct ReportDirectoryFailure {
  platform::Path path;
  platform::IoError error;
};
std::expected<void, ReportDirectoryFailure> create_report_directory(platform::FileSystem& file_system,
                                                                    const platform::Path& folder);
// The same, remembering a folder made here in the ports' memory of durable folders.
std::expected<void, ReportDirectoryFailure> create_report_directory(const platform::DurablePorts& ports,
                                                                    const platform::Path& folder);

}  // namespace kestrum::application
