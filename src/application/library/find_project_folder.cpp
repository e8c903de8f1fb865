/*
 * Finds the file of a project by its id, trying the folder of that name before scanning the rest
 * of the root. Each candidate gets its interrupted save repaired before it is looked at, so a
 * lookup can change the disk. Trouble in the folder named by the id ends the lookup, while in the
 * scan it costs only that folder. A second function turns "none" into the default place, for
 * callers that need a path either way.
 */
#include "application/library/find_project_folder.hpp"

#include "application/library/read_document_file.hpp"
#include "application/library/recover_document_save.hpp"
#include "domain/library/document_id.hpp"

namespace kestrum::application {

model::CommandError project_id_invalid_error() {
  return {"project_id_invalid", "Project id contains unsupported characters."};
}

// The path returned is that of the file, not of its folder; callers take the parent when they need
// the folder.
std::expected<std::optional<Path>, model::CommandError> find_project_folder(const LibraryFiles& library,
                                                                           std::string_view project_id) {
  if (!domain::is_valid_document_id(project_id)) return std::unexpected(project_id_invalid_error());
  platform::FileSystem& fs = library.file_system();

  const Path candidate = library.root / project_id;
  if (is_real_directory(fs, candidate)) {
    const Path file = candidate / kProjectLibrary.file_name;
    if (auto recovered = recover_project_save(fs, file); !recovered) return std::unexpected(recovered.error());
    if (is_regular_file(fs, file)) {
      auto document = read_project_file(fs, file);
      // Going on to the scan could end in "none" and make a damaged project look absent.
      if (!document) return std::unexpected(document.error());
      // Another id here is no error: the project may still sit in a folder of a different name.
      if (document->project_id == project_id) return file;
    }
  }

  // A root that does not exist yet is an empty library, not a failed listing.
  if (!fs.stat(library.root)) return std::nullopt;
  auto folders = list_document_folders(fs, library.root);
  if (!folders) {
    if (folders.error().where == FolderListingFailure::Where::listing) {
      return std::unexpected(
          step_error("project_list_failed", "read project directory", library.root, folders.error().error));
    }
    return std::unexpected(
        model::CommandError{"project_list_failed", "Unable to read a Project entry: " + folders.error().error.message});
  }
  for (const FolderEntry& folder : *folders) {
    if (folder.name == project_id) continue;  // looked at above
    const Path file = folder.path / kProjectLibrary.file_name;
    if (auto recovered = recover_project_save(fs, file); !recovered) {
      library.report_unreadable("Unreadable Project '" + shown(file) + "': " + recovered.error().message);
      continue;
    }
    if (!is_regular_file(fs, file)) continue;
    auto document = read_project_file(fs, file);
    // The first match wins, so of two folders carrying one id the later is never returned.
    if (document && document->project_id == project_id) return file;
  }
  return std::nullopt;
}

std::expected<Path, model::CommandError> find_project_place(const LibraryFiles& library, std::string_view project_id) {
  auto found = find_project_folder(library, project_id);
  if (!found) return std::unexpected(std::move(found.error()));
  if (*found) return std::move(**found);
  // Nothing has been checked at this path. It may be missing or hold another project, so callers
  // must test it before use.
  return library.root / project_id / kProjectLibrary.file_name;
}

}  // namespace kestrum::application
