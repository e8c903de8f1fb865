// save_snapshot and its file writer. The write happens under the preview state lock after the
// generation check, so a source or control change waits for it and a replaced source's frame
// is never written.
#include "app/commands/snapshot_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "app/dispatch/command_handlers.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "base/utf8.hpp"
#include "records/camera.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

constexpr std::string_view kSnapshotLabel = "saving a snapshot";
constexpr const char* kSyntheticSourceFormat = "synthetic-jpeg";
constexpr const char* kNativeSourceFormat = "native";

std::string error_text(int error) { return std::generic_category().message(error); }

asio::awaitable<CommandAnswer> save_snapshot(const CommandContext& ctx) {
  PreviewSource* preview = ctx.state().preview.get();
  auto evidence = capture_frame_evidence(*preview, kSnapshotLabel);
  if (!evidence) co_return error_answer(evidence.error());
  std::string source_format = kSyntheticSourceFormat;
  if (evidence->native) source_format = preview->camera->status().source_format.value_or(kNativeSourceFormat);

  std::expected<std::filesystem::path, std::string> pictures =
      std::unexpected(std::string("the Pictures folder is not available to this host"));
  if (ctx.application().pictures_dir) pictures = ctx.application().pictures_dir();
  auto folder = map_pictures_dir_error(std::move(pictures));
  if (!folder) co_return error_answer(folder.error());
  const std::string filename = snapshot_file_name(preview->clock->wall_clock_ms(), evidence->sequence);
  const std::filesystem::path path = *folder / kSnapshotFolder / filename;

  model::SnapshotReceipt receipt{base::to_utf8_lossy(path.string()), filename,
                                 model::Size{evidence->width, evidence->height}, evidence->sequence,
                                 evidence->captured_at_ms, std::move(source_format)};
  auto state = preview->state;
  auto unit = ctx.run_work_unit([state, path, jpeg = std::move(evidence->jpeg),
                                 generation = evidence->source_generation]() {
    return state->with_lock([&](PreviewState::Snapshot now) -> std::expected<void, CommandError> {
      if (now.generation != generation) return std::unexpected(frame_source_changed_error());
      return write_snapshot_file(path, jpeg);
    });
  });
  auto outcome = co_await std::move(unit);
  if (!outcome) co_return error_answer(outcome.error());
  if (!*outcome) co_return error_answer(outcome->error());
  co_return json_answer(records::to_json(receipt));
}

}  // namespace

std::string snapshot_file_name(std::uint64_t ms, std::uint64_t sequence) {
  std::string digits = std::to_string(sequence);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return "kestrum-" + std::to_string(ms) + "-" + digits + ".jpg";
}

std::expected<void, CommandError> write_snapshot_file(const std::filesystem::path& path,
                                                      std::span<const std::uint8_t> bytes) {
  const std::filesystem::path folder = path.parent_path();
  if (folder.empty()) {
    return std::unexpected(
        CommandError::make_unrecoverable("invalid_snapshot_path", "The snapshot path has no parent directory."));
  }
  std::error_code created;
  std::filesystem::create_directories(folder, created);
  if (created) {
    return std::unexpected(CommandError::make_recoverable(
        "snapshot_directory_failed",
        "Unable to create snapshot directory '" + folder.string() + "': " + created.message()));
  }
  // O_EXCL: an existing file (or a link in its place) is never written through.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    return std::unexpected(CommandError::make_recoverable(
        "snapshot_write_failed", "Unable to create snapshot '" + path.string() + "': " + error_text(errno)));
  }
  std::size_t written = 0;
  std::string failure;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = error_text(errno);
      break;
    }
    if (n == 0) {
      failure = "failed to write whole buffer";
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  if (failure.empty() && !closed && errno != EINTR) failure = error_text(errno);
  if (!failure.empty()) {
    return std::unexpected(CommandError::make_recoverable(
        "snapshot_write_failed", "Unable to write snapshot '" + path.string() + "': " + failure));
  }
  return {};
}

void register_snapshot_commands(HandlerTable& table) { table.add_task("save_snapshot", save_snapshot); }

}  // namespace kestrum::app
