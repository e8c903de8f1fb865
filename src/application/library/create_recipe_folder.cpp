/*
 * Makes the directories documents are saved in and tells the caller which ones are new. A recipe's
 * folder gets a name derived from the recipe name, checked first against a listing of the root and
 * then by mkdir itself. The other function takes a folder already decided on and makes it with its
 * parents. Both append to the caller's list as they go, so after a failure it still names the
 * directories they recorded before it.
 */
#include "application/library/create_recipe_folder.hpp"

#include <cerrno>
#include <set>

#include "application/library/folder_name_case.hpp"
#include "domain/library/recipe_folder_base_name.hpp"
#include "platform/create_directories.hpp"

namespace kestrum::application {

std::expected<void, platform::IoError> create_document_folder(platform::FileSystem& file_system, const Path& folder,
                                                              std::vector<Path>& created) {
  auto made = platform::create_directories(file_system, folder);
  if (!made) return std::unexpected(std::move(made.error()));
  // Recorded before the check below, so the caller learns of new directories even when ENOTDIR is
  // returned.
  created.insert(created.end(), made->begin(), made->end());
  if (!is_real_directory(file_system, folder)) return std::unexpected(platform::io_error_from_errno(ENOTDIR));
  return {};
}

std::expected<Path, model::CommandError> create_recipe_folder(const LibraryFiles& library, std::string_view recipe_name,
                                                             std::vector<Path>& created) {
  platform::FileSystem& fs = library.file_system();
  auto root = platform::create_directories(fs, library.root);
  if (!root) {
    return std::unexpected(
        step_error("recipe_directory_failed", "create recipe root directory", library.root, root.error()));
  }
  created.insert(created.end(), root->begin(), root->end());
  auto entries = fs.list_directory(library.root);
  if (!entries) {
    return std::unexpected(
        step_error("recipe_directory_failed", "read recipe directory", library.root, entries.error()));
  }
  // Holds case keys of all entries, plain files included, since a file blocks a directory of its
  // name too.
  std::set<std::u32string> taken;
  for (const platform::DirectoryEntry& entry : *entries) taken.insert(folder_name_case_key(entry.name));

  const std::string base = domain::recipe_folder_base_name(recipe_name);
  // With "soup" and "Soup_2" present and base "Soup", n = 1 and n = 2 are skipped and n = 3 makes
  // "Soup_3".
  for (int n = 1; n <= kRecipeFolderCandidates; ++n) {
    const std::string name = n == 1 ? base : base + "_" + std::to_string(n);
    if (taken.contains(folder_name_case_key(name))) continue;
    const Path candidate = library.root / name;
    auto made = fs.mkdir(candidate);
    if (made) {
      created.push_back(candidate);
      return candidate;
    }
    // The name turned up after the listing was read, so the next number is tried. Other errors end
    // the search.
    if (made.error().code == EEXIST) continue;
    return std::unexpected(step_error("recipe_directory_failed", "create directory", candidate, made.error()));
  }
  return std::unexpected(model::CommandError{
      "recipe_directory_failed",
      "Unable to create a unique Recipe folder named '" + base + "' in '" + shown(library.root) + "'."});
}

}  // namespace kestrum::application
