// Publishing a new file or a staged folder under its final name, and removing files, so that
// a crash or power cut at any step leaves a whole old or a whole new entry, and a success is
// only answered once the entry is on disk. Each operation tells which step failed, on which
// path, with the system's error; the caller words its own codes and messages from that.
//
// Which rule applies where, and why:
//   - commit_file_durably (durable_file.hpp): two synced temporaries and a ".{kind}.commit.bak"
//     recovery backup, for the workflow, Batch, export and archive files, whose readers run
//     recover_interrupted_commit first.
//   - publish_file_by_backup_swap / publish_staged_folder with a backup: the present target is
//     set aside under a backup name, the new entry renamed in, and the backup put back when
//     that fails. Only where a recovery brings a missing target back: the library documents
//     (recover_document_backups restores "recipe.{token}.bak"), the reference files (the load
//     restores a missing one from its other copy) and the portable reference folder (the load
//     restores it from its set-aside ".reference.{token}.bak").
//   - publish_replacing (publish_staged_folder without a backup): one rename(2) over the
//     target, which replaces the name atomically. Everywhere else (the report files, a new
//     archive folder): nothing would restore a backup there, and a swap would leave no file
//     under the target's name if the process died between its two renames.
//
// Usage:
//   if (auto written = platform::write_synced_file(fs, temporary, bytes); !written) ... step, path, error
//   if (auto published = platform::publish_replacing(fs, temporary, target); !published) ...
//
// The operations block and take no locks; the caller runs one at a time per target.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "platform/file_system.hpp"

namespace kestrum::platform {

enum class PublishStep : std::uint8_t {
  create,       // creating the new file (an existing name fails) or a directory
  write,        // writing the file's bytes
  sync,         // flushing the file's data
  close,        // closing the file
  sync_folder,  // flushing a folder that holds a new or removed entry
  publish,      // renaming the new entry to a target name that was free
  stage,        // setting the present target aside under the backup name
  replace,      // renaming the new entry in after the target was set aside
  remove,       // deleting a file
};

struct PublishFailure {
  PublishStep step = PublishStep::create;
  Path path;      // the file for create to close, the target for publish, stage and replace,
                  // the folder for sync_folder, the deleted file for remove
  IoError error;
  // replace only: putting the backup back under the target's name failed as well.
  std::optional<IoError> restore_error;
};

using Publication = std::expected<void, PublishFailure>;

// Creates `path` (an existing name fails), writes every byte, flushes the data and closes the
// file; a failed write or flush still closes it. A failed file stays where it is.
Publication write_synced_file(FileSystem& file_system, const Path& path, std::string_view bytes);

// write_synced_file for several new files with the same bytes, whose flushes are made together
// (FileSystem::fsync_together): each is created and written in order, then all are flushed, then
// closed in order. The first failure is answered and every open file is closed; the files made
// so far stay where they are.
Publication write_synced_files(FileSystem& file_system, std::span<const Path> paths,
                               std::span<const std::string_view> parts);

// The end of a file written by a streaming writer: flushes the data and closes the file (a
// failed flush still closes it). `path` is the file's, for the failure.
Publication sync_and_close_file(FileSystem& file_system, FileHandle file, const Path& path);

// Flushes the data of an open file that stays open: a claim file, flushed before it is named
// or before its claim counts.
Publication flush_file(FileSystem& file_system, FileHandle file, const Path& path);

// write_synced_file, then the folder holding the new name is flushed.
Publication write_new_file_durably(FileSystem& file_system, const Path& path, std::string_view bytes);

// Creates `directory` with its missing parents and flushes the folder holding each new entry,
// outermost first; with `sync_parent_when_present`, the parent of a directory that was there
// already is flushed too (an earlier call may have made it and failed before its flush).
Publication create_directories_with_synced_entries(FileSystem& file_system, const Path& directory,
                                                   bool sync_parent_when_present);

// One rename of `from` over `to` (a file, or a staged folder onto a free or empty name), then
// the folder holding `to` is flushed; a failed flush is a failure, never a success.
Publication publish_replacing(FileSystem& file_system, const Path& from, const Path& to);

// One rename of `from` over `to` whose folder is not flushed here: the caller publishes several
// entries into one folder and flushes it once (flush_published_folder) before anything relies
// on them, answering no success before that flush.
Publication publish_replacing_unflushed(FileSystem& file_system, const Path& from, const Path& to);

// The flush of a folder that holds entries published unflushed.
Publication flush_published_folder(FileSystem& file_system, const Path& folder);

// Publishes the synced file `temporary` as `target`. Without a backup (no target present) it
// is one rename. With one, the target is renamed to `backup`, the temporary to the target, and
// on failure the backup back to the target (replace, with restore_error when that failed too);
// after a success the backup is deleted, a failure to delete ignored. Then `on_published` runs
// (a save commits there what depends on the new name), and `folders_to_sync` are flushed in
// order; a failed flush names its folder. A temporary file left by a failure stays.
Publication publish_file_by_backup_swap(FileSystem& file_system, const Path& temporary, const Path& target,
                                        const std::optional<Path>& backup, std::span<const Path> folders_to_sync,
                                        const std::function<void()>& on_published = {});

// Publishes the staged folder `staging` as `target`, then flushes the folder holding both.
// Without a backup (no target present) it is publish_replacing. With one, the present target
// is renamed to `backup` and kept there for the caller to delete or put back; when the staged
// folder cannot take the name, the backup is renamed back and, if that worked, the holding
// folder is flushed so that the put-back survives a power cut.
Publication publish_staged_folder(FileSystem& file_system, const Path& staging, const Path& target,
                                  const std::optional<Path>& backup);

// Deletes each of `files` (all in `folder`) in order, stopping at the first that fails, then
// flushes `folder` if any was deleted, so that none comes back after a power cut.
Publication delete_files_durably(FileSystem& file_system, const Path& folder, std::span<const Path> files);

// For an entry already gone (a removal whose folder flush failed, perhaps): flushes the folder
// that held `path`, if that folder exists, so that the absence survives a power cut.
Publication confirm_removal_durably(FileSystem& file_system, const Path& path);

}  // namespace kestrum::platform
