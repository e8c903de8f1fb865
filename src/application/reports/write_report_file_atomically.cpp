// One rename over the target instead of a staged swap: a swap through a ".bak" leaves no file
// under the target's name if the process dies between its two renames, while rename(2) replaces
// the name atomically. The rename is durable once the folder is flushed, so a failed flush is a
// failure, never a success.
#include "application/reports/write_report_file_atomically.hpp"

#include <cerrno>
#include <string>

#include "application/reports/report_io_error.hpp"
#include "application/reports/report_path_text.hpp"
#include "platform/durable_file.hpp"
#include "platform/make_directories.hpp"

namespace kestrum::application {

namespace {

using model::CommandError;

std::string code(std::string_view kind, std::string_view suffix) {
  std::string text(kind);
  text += suffix;
  return text;
}

}  // namespace

std::expected<void, ReportDirectoryFailure> create_report_directory(platform::FileSystem& file_system,
                                                                    const platform::Path& folder) {
  auto made = platform::make_directories(file_system, folder, platform::DirectorySync::created);
  if (!made) return std::unexpected(ReportDirectoryFailure{made.error().path, made.error().error});
  return {};
}

std::expected<void, CommandError> write_report_file_atomically(const platform::DurablePorts& ports,
                                                               const platform::Path& target, std::string_view bytes,
                                                               std::string_view kind) {
  const platform::Path parent = target.parent_path();
  if (parent.empty() || !target.has_filename()) {
    return std::unexpected(CommandError::make_unrecoverable(
        code(kind, "_path_invalid"), "Output '" + report_path_text(target) + "' has no parent directory."));
  }
  if (auto created = create_report_directory(ports.file_system, parent); !created) {
    return std::unexpected(
        report_io_error(code(kind, "_directory_failed"), "create output directory", parent, created.error().error.message));
  }

  const platform::Path temp = parent / ("." + std::string(kind) + "." + platform::uuid_simple_hex(ports.uuids.new_v4()) + ".tmp");
  auto file = ports.file_system.create_exclusive(temp);
  if (!file) {
    return std::unexpected(
        report_io_error(code(kind, "_write_failed"), "create temporary file", temp, file.error().message));
  }
  auto discard_temp = [&](CommandError error) -> std::expected<void, CommandError> {
    (void)ports.file_system.unlink(temp);
    return std::unexpected(std::move(error));
  };
  auto written = ports.file_system.write(*file, bytes);
  if (written) written = ports.file_system.fsync(*file);
  auto closed = ports.file_system.close(*file);
  if (!written || !closed) {
    return discard_temp(report_io_error(code(kind, "_write_failed"), "write temporary file", temp,
                                        (!written ? written.error() : closed.error()).message));
  }

  // Only a target known to exist is replaced; one whose status cannot be read counts as absent.
  const bool replacing = ports.file_system.lstat(target).has_value();
  if (auto renamed = ports.file_system.rename(temp, target); !renamed) {
    if (!replacing) {
      return discard_temp(report_io_error(code(kind, "_write_failed"), "publish output", target, renamed.error().message));
    }
    return discard_temp(CommandError::make_recoverable(
        code(kind, "_replace_failed"),
        "Unable to replace '" + report_path_text(target) + "': " + renamed.error().message + "."));
  }
  if (auto synced = platform::sync_directory(ports.file_system, parent); !synced) {
    return std::unexpected(report_io_error(code(kind, "_write_failed"), "publish output", target, synced.error().message));
  }
  return {};
}

std::expected<void, CommandError> write_report_file_atomically(const platform::DurablePorts& ports,
                                                               const platform::Path& target,
                                                               std::span<const std::uint8_t> bytes,
                                                               std::string_view kind) {
  return write_report_file_atomically(
      ports, target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kind);
}

}  // namespace kestrum::application
