// Published by one replacing rename, not by a backup swap: nothing would restore a report's
// backup (platform/durable_publication.hpp says which rule applies where). The rename is durable
// once the folder is flushed, so a failed flush is a failure, never a success.
#include "application/reports/write_report_file_atomically.hpp"

#include <cerrno>
#include <string>

#include "application/reports/report_io_error.hpp"
#include "application/reports/report_path_text.hpp"
#include "platform/durable_publication.hpp"
#include "platform/uuid.hpp"
#include "platform/make_directories.hpp"

namespace kestrum::application {

namespace {

using model::CommandError;

// Builds an error code from the output kind, so "inspection_csv" and "_write_failed" give
// "inspection_csv_write_failed".
std::string code(std::string_view kind, std::string_view suffix) {
  std::string text(kind);
  text += suffix;
  return text;
}

}  // namespace

// An existing folder has to count as success here: the report writers make their folder first, and
// each file write then asks for the same folder again.
std::expected<void, ReportDirectoryFailure> create_report_directory(platform::FileSystem& file_system,
                                                                    const platform::Path& folder) {
  auto made = platform::make_directories(file_system, folder, platform::DirectorySync::created);
  if (!made) return std::unexpected(ReportDirectoryFailure{made.error().path, made.error().error});
  return {};
}

std::expected<void, ReportDirectoryFailure> create_report_directory(const platform::DurablePorts& ports,
                                                                    const platform::Path& folder) {
  auto made = platform::make_directories(ports.file_system, folder, platform::DirectorySync::created);
  if (!made) return std::unexpected(ReportDirectoryFailure{made.error().path, made.error().error});
  // Made and its entry flushed here: the commits that follow into the folder need not flush it.
  if (made->created > 0 && ports.durable_directories) {
    // A failed stat is not an error: the folder exists and is flushed, it is just not remembered,
    // and the call still succeeds.
    if (auto status = ports.file_system.stat(folder)) ports.durable_directories->remember(folder, *status);
  }
  return {};
}

// A failure up to the rename leaves an earlier target as it was. A failure of the folder flush
// comes after the rename, so the new file is then already in place although the call answers with
// an error.
std::expected<void, CommandError> write_report_file_atomically(const platform::DurablePorts& ports,
                                                               const platform::Path& target, std::string_view bytes,
                                                               std::string_view kind, ReportFolderFlush flush) {
  const platform::Path parent = target.parent_path();
  // With a target of "results.csv" the parent is empty, and "reports/" has no file name; both are
  // refused before anything is created.
  if (parent.empty() || !target.has_filename()) {
    return std::unexpected(CommandError::make_unrecoverable(
        code(kind, "_path_invalid"), "Output '" + report_path_text(target) + "' has no parent directory."));
  }
  if (auto created = create_report_directory(ports, parent); !created) {
    return std::unexpected(
        report_io_error(code(kind, "_directory_failed"), "create output directory", parent, created.error().error.message));
  }

  // The temporary file lies in the target's own folder because a rename cannot cross file systems.
  // A fresh UUID per call keeps two writes of the same target from sharing a temporary file.
  const platform::Path temp = parent / ("." + std::string(kind) + "." + platform::uuid_simple_hex(ports.uuids.new_v4()) + ".tmp");
  if (auto written = platform::write_synced_file(ports.file_system, temp, bytes); !written) {
    const platform::PublishFailure& failure = written.error();
    const std::string_view action =
        failure.step == platform::PublishStep::create ? "create temporary file" : "write temporary file";
    // If creating failed, this call made no file, and whatever has that name is not its to delete.
    // The result of the removal is dropped so that the caller sees the first error.
    if (failure.step != platform::PublishStep::create) (void)ports.file_system.unlink(temp);
    return std::unexpected(report_io_error(code(kind, "_write_failed"), action, temp, failure.error.message));
  }

  // Only a target known to exist is replaced; one whose status cannot be read counts as absent.
  const bool replacing = ports.file_system.lstat(target).has_value();
  auto published = flush == ReportFolderFlush::each_file
                       ? platform::publish_replacing(ports.file_system, temp, target)
                       : platform::publish_replacing_unflushed(ports.file_system, temp, target);
  if (!published) {
    const platform::PublishFailure& failure = published.error();
    // At this step the rename has already happened and the temporary name is gone, so there is
    // nothing to remove. The other failures fall through to the removal below.
    if (failure.step == platform::PublishStep::sync_folder) {
      return std::unexpected(report_io_error(code(kind, "_write_failed"), "publish output", target, failure.error.message));
    }
    (void)ports.file_system.unlink(temp);
    if (!replacing) {
      return std::unexpected(report_io_error(code(kind, "_write_failed"), "publish output", target, failure.error.message));
    }
    return std::unexpected(CommandError::make_recoverable(
        code(kind, "_replace_failed"),
        "Unable to replace '" + report_path_text(target) + "': " + failure.error.message + "."));
  }
  return {};
}

// Looks at the same bytes as characters without copying them, so binary and text outputs share one
// publication path. The caller's buffer must stay alive until the call returns.
std::expected<void, CommandError> write_report_file_atomically(const platform::DurablePorts& ports,
                                                               const platform::Path& target,
                                                               std::span<const std::uint8_t> bytes,
                                                               std::string_view kind, ReportFolderFlush flush) {
  return write_report_file_atomically(
      ports, target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kind, flush);
}

// Call it after the last file published with by_caller; until it succeeds, those renames may be
// lost in a power cut. One flush covers every file renamed in the folder, but the error can name
// just one, so it is reported against the last.
std::expected<void, CommandError> flush_report_folder(const platform::DurablePorts& ports, const platform::Path& folder,
                                                      const platform::Path& last, std::string_view last_kind) {
  if (auto flushed = platform::flush_published_folder(ports.file_system, folder); !flushed) {
    return std::unexpected(
        report_io_error(code(last_kind, "_write_failed"), "publish output", last, flushed.error().error.message));
  }
  return {};
}

}  // namespace kestrum::application
