// Crash-safe creation and removal of directories: every directory created, and the entry naming
// it, is flushed before success; a removal is followed by a flush of the parent. Also restores a
// document folder whose document file was lost in an interrupted save.
//
//   // Start-up roots, the parent of every durable commit, operation folders:
//   if (auto done = platform::create_directory_durably(app_data / "recipes", "recipes_root"); !done)
//     return std::unexpected(done.error());
//   platform::remove_directory_durably(operation_folder, "workflow_operation");
//   // Before reading "recipe.json" of a recipe folder:
//   if (auto done = platform::recover_document_backups(folder / "recipe.json", "recipe"); !done)
//     ... done.error().message is the text for the caller's own error record
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/durable_errors.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::platform {

// Makes sure `directory` exists and that it, every directory created for it and the entries
// naming them are on disk. A link to a directory counts as a directory.
std::expected<void, CommandError> create_directory_durably(FileSystem& file_system, const Path& directory,
                                                           std::string_view kind);
std::expected<void, CommandError> create_directory_durably(const Path& directory, std::string_view kind);
// With the ports' memory of durable folders (when they carry one): a folder it holds is left
// as it is, one made durable here is remembered.
std::expected<void, CommandError> create_directory_durably(const DurablePorts& ports, const Path& directory,
                                                           std::string_view kind);

// Removes `directory` with everything in it (links are removed, not followed) and flushes its
// parent; a missing directory counts as removed.
std::expected<void, CommandError> remove_directory_durably(FileSystem& file_system, const Path& directory,
                                                           std::string_view kind);
std::expected<void, CommandError> remove_directory_durably(const Path& directory, std::string_view kind);
// The folder and everything under it leave the ports' memory of durable folders first.
std::expected<void, CommandError> remove_directory_durably(const DurablePorts& ports, const Path& directory,
                                                           std::string_view kind);

inline constexpr std::string_view kDocumentPathNoParent = "Document path has no parent directory";
inline constexpr std::string_view kMultipleDocumentBackups =
    "Multiple interrupted document backups need manual recovery";

// "{prefix}.{32 hex digits}.bak": the backup an interrupted document save leaves beside the
// document (the libraries remove stale ones before they replace a present document).
bool is_document_backup_name(std::string_view name, std::string_view prefix);

// Why a document folder could not be restored: one of the texts above, or the port's error
// text of the step that failed. The caller words it into its own error record.
struct DocumentRecoveryError {
  std::string message;
  friend bool operator==(const DocumentRecoveryError&, const DocumentRecoveryError&) = default;
};

// When `document_path` (e.g. a folder's "recipe.json") is missing and exactly one backup
// "{prefix}.{32 hex digits}.bak" lies beside it, renames the backup into place and flushes the
// folder. Two or more backups change nothing and fail.
std::expected<void, DocumentRecoveryError> recover_document_backups(FileSystem& file_system,
                                                                    const Path& document_path,
                                                                    std::string_view prefix);
std::expected<void, DocumentRecoveryError> recover_document_backups(const Path& document_path,
                                                                    std::string_view prefix);

}  // namespace kestrum::platform
