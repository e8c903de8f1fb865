// A project new to the library goes to root/{id}; the lookup applies the id rule. Its mode is
// kept as the file has it.
#include "application/library/find_project_folder.hpp"
#include "application/library/import_document.hpp"
#include "application/library/read_document_file.hpp"
#include "application/library/write_document_file.hpp"
#include "domain/validation/validate_project.hpp"
#include "records/project.hpp"

namespace kestrum::application {
namespace {

// Supplies the project side of the shared import: how a project is read, where its reference sits,
// which rules its draft must pass, and where it lives. The whole import runs inside with_lock, so
// no other operation of this store can come between the lookup and the write. The place found by
// the lookup is kept for the write.
std::optional<model::ReferenceAsset>& project_reference(model::ProjectDocument& d) {
  return d.draft.reference;
}
std::expected<void, model::CommandError> validate(const model::ProjectDocument& d) {
  return domain::validate_project(d.draft);
}

}  // namespace

std::expected<model::ProjectDocument, model::CommandError> import_project_file_into_library(FileProjectStore& store,
                                                                                           std::string_view path) {
  const ImportSteps<model::ProjectDocument> steps{kProjectLibrary, read_project_file, project_reference, validate};
  return store.with_lock([&](const LibraryFiles& files) {
    // Shared by the two lambdas: locate fills it and write_new uses it, so locate must have
    // succeeded first, as import_document ensures.
    Path place;
    auto locate = [&](const model::ProjectDocument& d) -> std::expected<std::optional<Path>, model::CommandError> {
      auto found = find_project_place(files, d.project_id);
      if (!found) return std::unexpected(std::move(found.error()));
      place = std::move(*found);
      // A place without a project file counts as new, yet stays in `place` as the target of the
      // write.
      if (!project_file_present(files.file_system(), place)) return std::nullopt;
      return place;
    };
    auto write_new = [&](const model::ProjectDocument& d) { return write_project_file(files, d, place); };
    return import_document(files, steps, path, locate, write_new);
  });
}

}  // namespace kestrum::application
