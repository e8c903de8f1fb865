// Restores a document folder whose document file was lost in an interrupted save: exactly one
// backup "{prefix}.{32 hex}.bak" beside the missing file is renamed into place. Refuses to
// choose between two or more backups; changes nothing unless it finds exactly one.
#include "base/hex.hpp"
#include "base/utf8.hpp"
#include "platform/durable_directory.hpp"
#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"

namespace kestrum::platform {

// Puts a lost document back by scanning its folder for names of the backup form and renaming the
// single match. The scan finishes before anything is moved, so a second match or a failed look
// leaves the folder as it was. Success covers both a restored document and nothing to restore; a
// caller who must know which has to look at the path afterwards.
bool is_document_backup_name(std::string_view name, std::string_view prefix) {
  constexpr std::size_t kDigits = 32;
  // For the prefix "plan" the length must be 4 + 1 + 32 + 4 = 41. This fixes rest at 37
  // characters, which keeps front() and the digit slice below in range.
  if (name.size() != prefix.size() + 1 + kDigits + 4 || !name.starts_with(prefix)) return false;
  std::string_view rest = name.substr(prefix.size());
  if (rest.front() != '.' || !rest.ends_with(".bak")) return false;
  const std::string_view digits = rest.substr(1, kDigits);
  for (const char c : digits) {
    if (base::hex_digit_value(c) < 0) return false;
  }
  return true;
}

std::expected<void, DocumentRecoveryError> recover_document_backups(FileSystem& file_system,
                                                                    const Path& document_path,
                                                                    std::string_view prefix) {
  const Path document = without_trailing_separator(document_path);
  // Anything found at the path ends the call, before the parent is even looked at.
  if (file_system.stat(document)) return {};
  const auto folder = durable_parent(document);
  if (!folder) return std::unexpected(DocumentRecoveryError{std::string(kDocumentPathNoParent)});
  // Without a folder there can be no backup, so this is success and not an error.
  if (auto status = file_system.stat(*folder); !status || status->type != FileType::directory) return {};

  auto entries = file_system.list_directory(*folder);
  if (!entries) return std::unexpected(DocumentRecoveryError{entries.error().message});
  std::optional<Path> candidate;
  for (const auto& entry : *entries) {
    if (!base::is_valid_utf8(entry.name) || !is_document_backup_name(entry.name, prefix)) continue;
    const Path path = *folder / entry.name;
    // lstat, so that a link with a backup's name is passed over below and not followed to a file
    // elsewhere.
    auto status = file_system.lstat(path);
    if (!status) return std::unexpected(DocumentRecoveryError{status.error().message});
    if (status->type != FileType::regular) continue;
    // Only regular files get this far, so a directory or link of the same form never makes the
    // choice ambiguous.
    if (candidate) return std::unexpected(DocumentRecoveryError{std::string(kMultipleDocumentBackups)});
    candidate = path;
  }
  if (!candidate) return {};
  // The backup itself moves within its folder; no copy stays under the old name.
  if (auto renamed = file_system.rename(*candidate, document); !renamed) {
    return std::unexpected(DocumentRecoveryError{renamed.error().message});
  }
  // The rename survives a power cut only once the folder is flushed. An error here therefore comes
  // with the document already in place.
  if (auto synced = sync_directory(file_system, *folder); !synced) {
    return std::unexpected(DocumentRecoveryError{synced.error().message});
  }
  return {};
}

std::expected<void, DocumentRecoveryError> recover_document_backups(const Path& document_path,
                                                                    std::string_view prefix) {
  return recover_document_backups(default_durable_ports().file_system, document_path, prefix);
}

}  // namespace kestrum::platform
