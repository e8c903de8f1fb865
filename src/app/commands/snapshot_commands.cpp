// save_snapshot and its file writer, over the file-system port. The write happens under the
// preview state lock after the generation check, so a source or control change waits for it
// and a replaced source's frame is never written.
#include "app/commands/snapshot_commands.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/commands/command_families.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "base/utf8.hpp"
#include "platform/create_directories.hpp"
#include "platform/durable_ports.hpp"
#include "records/camera.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

// Handed to the frame capture as the name of the work that needs the frame, as the ROI and
// workflow commands do with labels of their own.
constexpr std::string_view kSnapshotLabel = "saving a snapshot";
constexpr const char* kSyntheticSourceFormat = "synthetic-jpeg";
// Reported for a native frame only while the camera status carries no source format.
constexpr const char* kNativeSourceFormat = "native";

// A snapshot is a picture for the user, not a record: no flush, and the permissions of a
// picture any other program may read.
constexpr std::uint32_t kSnapshotFileMode = 0644;

// The system's own description of the failure, without the port's "(os error N)".
std::string system_description(const platform::IoError& error) {
  // Code 0 means the port has no system error number, so its own message is used. Any other code
  // is looked up as an errno value: EACCES gives "Permission denied".
  return error.code != 0 ? std::generic_category().message(error.code) : error.message;
}

// Everything the write needs is settled first: frame, folder, name and receipt. Only the write
// itself goes into the work unit. The order of the captures matters, because the JPEG is moved out
// of the evidence while the receipt still reads its size, sequence and capture time.
asio::awaitable<CommandAnswer> save_snapshot(const CommandContext& ctx) {
  PreviewSource* preview = ctx.state().preview.get();
  auto evidence = capture_frame_evidence(*preview, kSnapshotLabel);
  if (!evidence) co_return error_answer(evidence.error());
  std::string source_format = kSyntheticSourceFormat;
  if (evidence->native) source_format = preview->camera->status().source_format.value_or(kNativeSourceFormat);

  auto folder = resolve_pictures_dir(ctx.application());
  if (!folder) co_return error_answer(folder.error());
  // The time in the name is the moment of saving, while the receipt carries the frame's capture
  // time, so the two can differ. Saving one frame twice gives two names unless both fall in the
  // same millisecond.
  const std::string filename = snapshot_file_name(preview->clock->wall_clock_ms(), evidence->sequence);
  const std::filesystem::path path = *folder / kSnapshotFolder / filename;

  // The receipt's path is text for the answer and may be lossy where the path is not valid UTF-8.
  // The write uses the unconverted path.
  model::SnapshotReceipt receipt{base::to_utf8_lossy(path.string()), filename,
                                 model::Size{evidence->width, evidence->height}, evidence->sequence,
                                 evidence->captured_at_ms, std::move(source_format)};
  auto state = preview->state;
  platform::FileSystem* file_system = &ctx.state().ports.durable.file_system;
  auto unit = ctx.run_work_unit([state, file_system, path, jpeg = std::move(evidence->jpeg),
                                 generation = evidence->source_generation]() {
    return state->with_lock([&](PreviewState::Snapshot now) -> std::expected<void, CommandError> {
      // A frame captured at generation 7 is refused once the state is at 8. The check comes before
      // the writer is called, so a refusal leaves neither a folder nor a file behind.
      if (now.generation != generation) return std::unexpected(frame_source_changed_error());
      return write_snapshot_file(*file_system, path, jpeg);
    });
  });
  auto outcome = co_await std::move(unit);
  if (!outcome) co_return error_answer(outcome.error());
  co_return json_answer(records::to_json(receipt));
}

}  // namespace

std::string snapshot_file_name(std::uint64_t ms, std::uint64_t sequence) {
  std::string digits = std::to_string(sequence);
  // The size test also guards the subtraction, which is unsigned and would wrap for seven digits
  // or more. Sequence 42 becomes "000042", while 1234567 stays whole.
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return "kestrum-" + std::to_string(ms) + "-" + digits + ".jpg";
}

std::expected<void, CommandError> write_snapshot_file(platform::FileSystem& file_system,
                                                      const std::filesystem::path& path,
                                                      std::span<const std::uint8_t> bytes) {
  const std::filesystem::path folder = path.parent_path();
  // A bare name such as "a.jpg" has an empty parent and is refused here, before anything touches
  // the file system.
  if (folder.empty()) {
    return std::unexpected(
        CommandError::make_unrecoverable("invalid_snapshot_path", "The snapshot path has no parent directory."));
  }
  // Folders made here stay even if a later step fails.
  if (auto created = platform::create_directories(file_system, folder); !created) {
    return std::unexpected(CommandError::make_recoverable(
        "snapshot_directory_failed",
        "Unable to create snapshot directory '" + folder.string() + "': " + system_description(created.error())));
  }
  // Exclusive: an existing file (or a link in its place) is never written through.
  auto file = file_system.create_exclusive(path, kSnapshotFileMode);
  // A taken name ends the save with an error; no other name is tried.
  if (!file) {
    return std::unexpected(CommandError::make_recoverable(
        "snapshot_write_failed", "Unable to create snapshot '" + path.string() + "': " + system_description(file.error())));
  }
  // The length is passed explicitly because JPEG data contains zero bytes, which would cut short a
  // view built from the pointer alone.
  auto written = file_system.write(
      *file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Closed before either result is looked at, so a failed write does not leak the handle. A failed
  // close counts as a failed write, and when both fail the write's error is the one reported.
  auto closed = file_system.close(*file);
  if (!written || !closed) {
    return std::unexpected(CommandError::make_recoverable(
        "snapshot_write_failed", "Unable to write snapshot '" + path.string() + "': " +
                                     system_description(!written ? written.error() : closed.error())));
  }
  return {};
}

// For callers without an AppState: the same steps over the default ports.
std::expected<void, CommandError> write_snapshot_file(const std::filesystem::path& path,
                                                      std::span<const std::uint8_t> bytes) {
  return write_snapshot_file(platform::default_durable_ports().file_system, path, bytes);
}

// Takes no command lock; the preview state lock inside the work unit is what keeps the source from
// changing during the write.
std::vector<CommandRow> snapshot_command_rows() {
  return {
      task_command("save_snapshot", CommandLock::none,
                   {{"snapshot_task_failed", "The snapshot writer stopped unexpectedly: "}}, arguments(),
                   save_snapshot),
  };
}

}  // namespace kestrum::app
