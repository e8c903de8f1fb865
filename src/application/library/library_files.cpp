// The shared steps of the library operations: path display, the step error text, the
// directory tests and the ordered listing of a library root.
#include "application/library/library_files.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/utf8.hpp"

namespace kestrum::application {

// Builds the error texts and folder listings that the operations of both libraries share, without
// keeping state between calls. Codes are put together by LibraryKind::code, and step_error passes
// paths through shown so that odd bytes in a name cannot spoil a message. The two type tests
// answer false on a failed look, whereas list_document_folders reports failures to its caller.
void write_standard_error_line(const std::string& line) {
  std::string text = line;
  text.push_back('\n');
  // One write, so that lines of concurrent operations do not interleave.
  (void)!::write(STDERR_FILENO, text.data(), text.size());
}

std::string LibraryKind::code(std::string_view suffix) const {
  std::string text(word());
  text += suffix;
  return text;
}

// Only words the conflict; the caller has compared the revisions. Expected 3 and stored 5 for a
// recipe r1 give "recipe_revision_conflict" and "Recipe 'r1' changed from revision 3 to 5."
model::CommandError revision_conflict_error(const LibraryKind& kind, std::string_view id, std::uint64_t expected,
                                           std::uint64_t stored) {
  return {kind.code("_revision_conflict"), std::string(kind.noun()) + " '" + std::string(id) +
                                               "' changed from revision " + std::to_string(expected) + " to " +
                                               std::to_string(stored) + ". Reload it before saving."};
}

model::CommandError schema_unsupported_error(const LibraryKind& kind, std::string_view name, std::uint64_t version) {
  return {kind.code("_schema_unsupported"), std::string(kind.noun()) + " '" + std::string(name) +
                                                "' uses schema version " + std::to_string(version) +
                                                ", but this application currently accepts version " +
                                                std::to_string(kind.document.supported_version) + "."};
}

std::string shown(const Path& path) {
  return base::to_utf8_lossy(path.native());
}

model::CommandError step_error(std::string code, std::string_view step, const Path& path,
                              const platform::IoError& error) {
  std::string message = "Unable to ";
  message += step;
  message += " '";
  message += shown(path);
  message += "': ";
  message += error.message;
  return {std::move(code), std::move(message)};
}

// lstat reports a link as a link, which is what keeps linked directories out. A missing path is
// false too.
bool is_real_directory(platform::FileSystem& file_system, const Path& path) {
  auto status = file_system.lstat(path);
  return status && status->type == platform::FileType::directory;
}

// stat follows links, so a link whose target is gone is false, just like a path that cannot be
// looked at.
bool is_regular_file(platform::FileSystem& file_system, const Path& path) {
  auto status = file_system.stat(path);
  return status && status->type == platform::FileType::regular;
}

std::expected<std::vector<FolderEntry>, FolderListingFailure> list_document_folders(platform::FileSystem& file_system,
                                                                                    const Path& root) {
  auto entries = file_system.list_directory(root);
  if (!entries) return std::unexpected(FolderListingFailure{FolderListingFailure::Where::listing, entries.error()});
  // Byte order puts capitals first: "Zeta" comes before "alpha".
  std::ranges::sort(*entries, {}, &platform::DirectoryEntry::name);
  std::vector<FolderEntry> folders;
  folders.reserve(entries->size());
  for (platform::DirectoryEntry& entry : *entries) {
    // The listing's own type saves a look at each entry where the system gives it.
    if (entry.type && *entry.type != platform::FileType::directory) continue;
    // Built before the name is moved into the result below; a moved-from name would give a wrong
    // path.
    Path path = root / entry.name;
    if (!entry.type) {
      auto status = file_system.lstat(path);
      if (!status) {
        // The entry was removed between the listing and this look, which is no error. Any other
        // failure ends the whole listing, marked as `entry` so the caller can word it differently
        // from an unreadable root.
        if (status.error().code == ENOENT) continue;
        return std::unexpected(FolderListingFailure{FolderListingFailure::Where::entry, status.error()});
      }
      if (status->type != platform::FileType::directory) continue;
    }
    folders.push_back(FolderEntry{std::move(entry.name), std::move(path)});
  }
  return folders;
}

}  // namespace kestrum::application
