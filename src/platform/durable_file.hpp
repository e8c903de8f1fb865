// Crash-safe publishing of single files: after a crash or power loss at any moment a file holds
// either its old or its new content, never a mix, and the next recovery finishes or undoes an
// interrupted commit. Refuses paths without a parent directory.
//
// Usage (workflow, batch, export and archive files):
//
//   #include "platform/durable_file.hpp"
//   namespace platform = kestrum::platform;
//
//   // Write: creates the folder durably, finishes an interrupted earlier commit, publishes.
//   if (auto done = platform::commit_file_durably(dir / "batch_ledger.json", bytes, "batch_ledger"); !done)
//     return std::unexpected(done.error());          // a model::CommandError, pass it on as is
//
//   // Read: always recover first, then read the file as usual.
//   if (auto done = platform::recover_interrupted_commit(path, "workflow_history"); !done) ...
//
//   // Remove (with its backups, so it cannot come back on the next recovery):
//   if (auto done = platform::remove_file_durably(dir / "active_batch.json", "active_batch"); !done) ...
//
//   // Open outcome: "{kind}_commit_uncertain" / "{kind}_commit_recovery_pending" say the commit
//   // may or may not have taken effect; tell them from plain failures with:
//   if (platform::is_unresolved_commit_code(error.code)) ...
//
// The kind is a lower snake case word naming the file's role; it prefixes every error code
// ("{kind}_replace_failed", "{kind}_path_invalid", …). Several files may share one kind in one
// folder (an export's result files, the archive's artifacts): the auxiliary files are named after
// the kind and the file's own name, ".{kind}.{file name}.commit.bak" and
// ".{kind}.{file name}.{canonical|commit|recovery|legacy-recovery}.{uuid}.tmp".
// Every function has a form taking its ports first (DurablePorts, or a FileSystem for the
// directory operations), for tests: failing, stopping or power-cut file systems
// (fault_injecting_file_system.hpp, crash_model_file_system.hpp) and counting UUIDs. The short
// forms use the real file system and random UUIDs.
// The operations block and take no locks: run one operation at a time per file, on a blocking
// worker thread (or the setup hook at start-up). Directory operations: durable_directory.hpp.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "platform/durable_directory.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::platform {

// Makes `bytes` the content of `path`; succeeds only when the new content is under `path`.
std::expected<void, CommandError> commit_file_durably(const DurablePorts& ports, const Path& path,
                                                      std::string_view bytes, std::string_view kind);
// The same commit of the parts joined, written without joining them (a gathered write).
std::expected<void, CommandError> commit_file_durably(const DurablePorts& ports, const Path& path,
                                                      std::span<const std::string_view> parts, std::string_view kind);
std::expected<void, CommandError> commit_file_durably(const Path& path, std::string_view bytes,
                                                      std::string_view kind);
std::expected<void, CommandError> commit_file_durably(const Path& path, std::span<const std::uint8_t> bytes,
                                                      std::string_view kind);

// Finishes or undoes an interrupted commit of `path`; run it before reading the file.
std::expected<void, CommandError> recover_interrupted_commit(const DurablePorts& ports, const Path& path,
                                                             std::string_view kind);
std::expected<void, CommandError> recover_interrupted_commit(const Path& path, std::string_view kind);

// Removes `path` and every backup a recovery could restore under it, then syncs the folder;
// a missing file counts as removed.
std::expected<void, CommandError> remove_file_durably(const DurablePorts& ports, const Path& path,
                                                      std::string_view kind);
std::expected<void, CommandError> remove_file_durably(const Path& path, std::string_view kind);

// Building blocks of the commit. Writers with save protocols of their own publish through
// durable_publication.hpp.

// Creates `temp_path` (an existing name fails), writes every byte, fsyncs and closes it.
std::expected<void, CommandError> write_synced_temp_file(FileSystem& file_system, const Path& temp_path,
                                                         std::string_view bytes, std::string_view kind);

// write_synced_temp_file for several temporaries of the same bytes, flushed together; a
// failure names the temporary it happened to.
std::expected<void, CommandError> write_synced_temp_files(FileSystem& file_system, std::span<const Path> temp_paths,
                                                          std::span<const std::string_view> parts,
                                                          std::string_view kind);

enum class EntryDurability { confirmed, unconfirmed };

// Renames `from` over `to`. On Linux the new entry is confirmed when the rename and the fsync
// of the folder both succeed; a rename whose folder sync fails still succeeds, unconfirmed.
std::expected<EntryDurability, CommandError> publish_file_write_through(FileSystem& file_system,
                                                                        const Path& from, const Path& to,
                                                                        std::string_view kind);

// Opens the directory, fsyncs it and closes it.
std::expected<void, IoError> sync_directory(FileSystem& file_system, const Path& directory);

}  // namespace kestrum::platform
