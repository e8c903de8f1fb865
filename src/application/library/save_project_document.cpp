// Only the name is trimmed: notes and ROI ids and names stay as submitted. An existing project
// is saved by the store's save of the next revision, in one take of its lock (see the recipes').
#include "application/library/find_project_folder.hpp"
#include "application/library/plan_document_revision.hpp"
#include "application/library/project_documents.hpp"
#include "base/trim_white_space.hpp"
#include "domain/library/derive_project_mode.hpp"
#include "domain/validation/validate_project.hpp"

namespace kestrum::application {

std::expected<model::ProjectDocument, model::CommandError> save_project_document(const ProjectLibrary& library,
                                                                                model::ProjectSaveRequest request) {
  model::ProjectDraft draft = std::move(request.draft);
  // Trimmed before the validation, so a name of nothing but white space is judged as an empty one.
  draft.name = std::string(base::trim_white_space(draft.name));
  // The mode is derived before the gate, so what is validated is the draft that will be stored.
  draft = domain::derive_project_mode(std::move(draft));
  if (auto valid = domain::validate_project(draft); !valid) {
    return std::unexpected(model::CommandError{std::move(valid.error().code), std::move(valid.error().message)});
  }
  // Read once, so a new project's creation and update times are equal.
  const std::uint64_t now = library.clock->wall_clock_ms();
  const RevisionWords words{kProjectLibrary, domain::kNewProjectIdPrefix, project_id_invalid_error(),
                            "Saving an existing project requires its current revision."};
  auto target = plan_save_target(words, request.project_id, request.expected_revision, now, *library.uuids);
  if (!target) return std::unexpected(std::move(target.error()));
  // Moves the draft out, so it may run only once in a save. A store must therefore call the revise
  // function at most once, as a second call would build a document from a moved-from draft.
  auto document_of = [&](const DocumentRevision& revision) {
    return model::ProjectDocument{model::kProjectSchemaVersion, revision.id, revision.revision, revision.created_at_ms,
                                  now, std::move(draft)};
  };

  if (const auto* created = std::get_if<DocumentRevision>(&*target)) {
    model::ProjectDocument document = document_of(*created);
    if (auto saved = library.store->save(document, std::nullopt); !saved) return std::unexpected(std::move(saved.error()));
    return document;
  }
  // The target holds a number only when the request had an id, so the id below has a value.
  const std::uint64_t expected = std::get<std::uint64_t>(*target);
  const std::string& id = *request.project_id;
  return library.store->save_revision(
      id, [&](const model::ProjectDocument& stored) -> std::expected<model::ProjectDocument, model::CommandError> {
        // With 7 expected and 7 stored the project is written as revision 8; with 8 stored it is a
        // conflict, returned before the draft is moved.
        auto next = next_document_revision(words, id, stored, expected);
        if (!next) return std::unexpected(std::move(next.error()));
        return document_of(*next);
      });
}

}  // namespace kestrum::application
