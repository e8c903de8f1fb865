// What the file operations of one library (recipes or projects) work with: the ports every
// disk access goes through, the library root, the references root the portable reference
// copies use, and where the lines about unreadable entries go. Also the twin words of the two
// libraries and the small steps their operations share.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/command_error.hpp"
#include "platform/durable_ports.hpp"
#include "records/document.hpp"

namespace kestrum::application {

using platform::Path;

// Writes the line and a line feed to the process's standard error stream.
void write_standard_error_line(const std::string& line);

struct LibraryFiles {
  platform::DurablePorts ports;
  Path root;
  std::optional<Path> references_root;
  // "Unreadable Recipe '{file}': {message}" and its project twin.
  std::function<void(const std::string&)> report_unreadable = write_standard_error_line;

  platform::FileSystem& file_system() const { return ports.file_system; }
};

// The files of one library behind its one lock: every operation of the library, file access
// included, runs holding it, so a revision check and its write are never split. A lock left by
// an operation that ended abnormally is released by its unwinding and taken as normal.
class LockedLibraryFiles {
 public:
  explicit LockedLibraryFiles(LibraryFiles files) : files_(std::move(files)) {}

  // Runs `work(files)` holding the lock.
  template <class Work>
  auto with_lock(Work&& work) {
    std::lock_guard lock(mutex_);
    return work(std::as_const(files_));
  }

 private:
  LibraryFiles files_;
  std::mutex mutex_;
};

// The words of one library: "recipe.json" with "Recipe"/"recipe" in its texts and codes,
// "project.json" with "Project"/"project".
struct LibraryKind {
  const records::DocumentKind& document;
  std::string_view file_name;

  std::string_view noun() const { return document.noun; }
  std::string_view word() const { return document.code_word; }
  // "{word}{suffix}", e.g. "recipe_write_failed".
  std::string code(std::string_view suffix) const;
};

inline const LibraryKind kRecipeLibrary{records::kRecipeDocument, "recipe.json"};
inline const LibraryKind kProjectLibrary{records::kProjectDocument, "project.json"};

// "{Noun} '{id}' changed from revision {expected} to {stored}. Reload it before saving."
model::CommandError revision_conflict_error(const LibraryKind& kind, std::string_view id, std::uint64_t expected,
                                           std::uint64_t stored);

// "{Noun} '{name}' uses schema version {version}, but this application currently accepts
// version 1." for a loaded document of another version.
model::CommandError schema_unsupported_error(const LibraryKind& kind, std::string_view name, std::uint64_t version);

// A path as messages and answers show it: valid UTF-8, a U+FFFD for each invalid byte run.
std::string shown(const Path& path);

// "{code}", "Unable to {step} '{path}': {error}".
model::CommandError step_error(std::string code, std::string_view step, const Path& path,
                              const platform::IoError& error);

// A directory in its own right: a link to one is not (nothing is read or written through a
// link planted in a library).
bool is_real_directory(platform::FileSystem& file_system, const Path& path);
// A regular file, links followed.
bool is_regular_file(platform::FileSystem& file_system, const Path& path);

// The folders directly under a library root, in byte order of their names (the order of a
// listing is arbitrary, and lookups that meet two claims of one id must choose the same way
// every time). Links and files are left out; an entry gone before it could be looked at is
// skipped.
struct FolderEntry {
  std::string name;
  Path path;
};
struct FolderListingFailure {
  enum class Where { listing, entry } where;
  platform::IoError error;
};
std::expected<std::vector<FolderEntry>, FolderListingFailure> list_document_folders(platform::FileSystem& file_system,
                                                                                    const Path& root);

}  // namespace kestrum::application
