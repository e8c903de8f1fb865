// Unlike a recipe, a project is where its file is: the id folder's file, the first scanned
// folder's, or root/{id}, so loading an id found nowhere answers the reader's own "does not
// exist" for that place.
#include "application/library/file_project_store.hpp"

#include "application/library/find_project_folder.hpp"
#include "application/library/list_library.hpp"
#include "application/library/read_document_file.hpp"
#include "application/library/restore_document_reference.hpp"
#include "application/library/write_document_file.hpp"
#include "domain/library/summarize_project.hpp"

namespace kestrum::application {
namespace {

// Answers for a folder that is missing or a link, before the reader gets to open anything through
// it.
model::CommandError place_missing_error(const Path& place) {
  return {"project_not_found", "Project file '" + shown(place) + "' does not exist."};
}

// The place is the path of the file, not of its folder. It is kept with the document so that a
// revision is written back where it was read, without a second lookup.
struct StoredProject {
  Path place;
  model::ProjectDocument document;
};

// The project as loading hands it over: its place found (the lookup applies the id rule), its
// file read and owned by the id, its reference checked against the copies and restored from the
// portable one.
std::expected<StoredProject, model::CommandError> read_stored_project(const LibraryFiles& files,
                                                                     std::string_view project_id) {
  auto place = find_project_place(files, project_id);
  if (!place) return std::unexpected(std::move(place.error()));
  platform::FileSystem& fs = files.file_system();
  // The lookup also returns a place when it found nothing, so the folder may be missing or be a
  // link. The reader alone would follow such a link.
  if (!is_real_directory(fs, place->parent_path())) return std::unexpected(place_missing_error(*place));
  auto document = read_project_file(fs, *place);
  if (!document) return std::unexpected(std::move(document.error()));
  // Reached when the folder named by the id holds another project. With root/a carrying id "b" and
  // no other folder carrying "a", the lookup for "a" falls back to root/a, and the file read there
  // says "b".
  if (document->project_id != project_id) return std::unexpected(project_id_mismatch_error());
  // Works on the document in memory, with the project's own folder as the base. If it fails, the
  // whole read fails and no half-restored document gets out.
  if (auto restored = restore_document_reference(files, kProjectLibrary, document->draft.reference,
                                                 place->parent_path());
      !restored) {
    return std::unexpected(std::move(restored.error()));
  }
  return StoredProject{std::move(*place), std::move(*document)};
}

}  // namespace

// Shares its code with the missing-file error, so a caller that tells the two apart has only the
// message to go by.
model::CommandError project_id_mismatch_error() {
  return {"project_not_found",
          "The selected Project ID does not match its saved file. Reload the Project list."};
}

// Whatever stat finds under the name counts, even a directory. The save then tries to read it and
// reports the reader's error instead of taking the place for free.
bool project_file_present(platform::FileSystem& file_system, const Path& place) {
  return is_real_directory(file_system, place.parent_path()) && file_system.stat(place).has_value();
}

std::expected<std::vector<model::ProjectSummary>, model::CommandError> FileProjectStore::list() {
  return with_lock([&](const LibraryFiles& files) {
    return list_library<model::ProjectDocument, model::ProjectSummary>(
        files, kProjectLibrary, read_project_file, read_project_text, domain::summarize_project,
        domain::unreadable_project_summary);
  });
}

std::expected<model::ProjectDocument, model::CommandError> FileProjectStore::load(
    std::string_view project_id) {
  return with_lock(
      [&](const LibraryFiles& files) -> std::expected<model::ProjectDocument, model::CommandError> {
        auto stored = read_stored_project(files, project_id);
        if (!stored) return std::unexpected(std::move(stored.error()));
        return std::move(stored->document);
      });
}

// No expected revision means "create", a value means "replace exactly that revision". The lookup,
// the checks and the write share one hold of the lock, so no other operation of this store can
// change the file between them.
std::expected<void, model::CommandError> FileProjectStore::save(
    const model::ProjectDocument& document, std::optional<std::uint64_t> expected_revision) {
  return with_lock([&](const LibraryFiles& files) -> std::expected<void, model::CommandError> {
    const std::string& id = document.project_id;
    auto place = find_project_place(files, id);
    if (!place) return std::unexpected(std::move(place.error()));
    platform::FileSystem& fs = files.file_system();
    if (!project_file_present(fs, *place)) {
      // The caller edited a project that has since gone. Writing here would bring a deleted
      // project back.
      if (expected_revision) {
        return std::unexpected(
            model::CommandError{"project_revision_conflict",
                               "Project '" + id + "' no longer exists. Reload the project list."});
      }
      return write_project_file(files, document, *place);
    }
    if (!expected_revision) {
      return std::unexpected(
          model::CommandError{"project_already_exists", "Project '" + id + "' already exists."});
    }
    auto stored = read_project_file(fs, *place);
    // A stored file that cannot be read ends the save, so it is never replaced unseen.
    if (!stored) return std::unexpected(std::move(stored.error()));
    // Checked before the revision, because another project's file could carry the same number and
    // would then be overwritten.
    if (stored->project_id != id) return std::unexpected(project_id_mismatch_error());
    // Expected 4 and stored 4 goes on to the write; stored 5 means someone saved in between, and
    // the caller gets a conflict.
    if (stored->revision != *expected_revision) {
      return std::unexpected(
          revision_conflict_error(kProjectLibrary, id, *expected_revision, stored->revision));
    }
    return write_project_file(files, document, *place);
  });
}

// Needs no expected revision, because the document is read, revised and written under one hold of
// the lock. The revise callback therefore runs with the lock held, and other operations on the
// library wait for it.
std::expected<model::ProjectDocument, model::CommandError> FileProjectStore::save_revision(
    std::string_view project_id, const Revise& revise) {
  return with_lock([&](const LibraryFiles& files) -> std::expected<model::ProjectDocument, model::CommandError> {
    auto stored = read_stored_project(files, project_id);
    if (!stored) return std::unexpected(std::move(stored.error()));
    auto document = revise(stored->document);
    // A refusal by the callback is handed back as it is, with nothing written.
    if (!document) return document;
    if (auto written = write_project_file(files, *document, stored->place); !written) {
      return std::unexpected(std::move(written.error()));
    }
    return document;
  });
}

}  // namespace kestrum::application
