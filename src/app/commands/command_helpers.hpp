// Helpers shared by command handlers: opening a folder or the bundled manual with the
// desktop's opener (xdg-open, started without a shell) and the Pictures-folder error.
// They keep no state.
//
// The opener is waited for (at most kOpenerWait), so that one that fails says so: call the
// openers off the event loop and off the task threads (answer_folder_opened does).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/application_handle.hpp"
#include "app/commands/manual_texts.hpp"
#include "app/dispatch/command_context.hpp"
#include "model/command_error.hpp"
#include "platform/process_launcher.hpp"

namespace kestrum::app {

// xdg-open returns as soon as it has handed the path on; one that runs longer has started the
// application itself (a browser it then waits for) and counts as done.
inline constexpr std::chrono::milliseconds kOpenerWait{2000};

// What an opener's end tells the operator: none for success (a zero exit, or still running),
// else what is missing or failed. `opened` names what was to be opened ("folders").
std::optional<std::string> describe_opener_end(const platform::ProgramEnd& end, std::string_view opened);

// "output_folder_not_found" unless `folder` is an existing directory; "open_output_failed"
// when the opener cannot be started or fails, with the description of its failure.
std::expected<void, model::CommandError> open_in_explorer(const std::filesystem::path& folder);

// The answer of a command that opens `folder`: null, or open_in_explorer's error. The opener is
// waited for on the blocking pool, so that neither the event loop nor a task thread is held by
// it. Keep the awaitable in a variable before awaiting it:
//   auto answer = answer_folder_opened(ctx, folder);
//   co_return co_await std::move(answer);
asio::awaitable<CommandAnswer> answer_folder_opened(const CommandContext& ctx, std::filesystem::path folder);

// Opens "manual/index.html" of the resource folder; `resource_dir` is the shell's answer
// (a path, or the description of why it could not be resolved).
std::expected<void, model::CommandError> open_bundled_manual(
    const std::expected<std::filesystem::path, FolderUnavailable>& resource_dir);

// The answer of open_bundled_manual of the shell's resource folder, waited for likewise.
asio::awaitable<CommandAnswer> answer_manual_opened(const CommandContext& ctx);

std::expected<std::filesystem::path, model::CommandError> map_pictures_dir_error(
    std::expected<std::filesystem::path, FolderUnavailable> pictures_dir);

// The Pictures folder the shell resolved once at start-up, or "pictures_directory_unavailable"
// (also for a host that offers none).
std::expected<std::filesystem::path, model::CommandError> resolve_pictures_dir(const ApplicationHandle& application);

}  // namespace kestrum::app
