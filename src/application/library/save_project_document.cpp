// Only the name is trimmed: notes and ROI ids and names stay as submitted.
#include "application/library/find_project_folder.hpp"
#include "application/library/plan_document_revision.hpp"
#include "application/library/project_documents.hpp"
#include "base/trim_white_space.hpp"
#include "domain/library/derive_project_mode.hpp"
#include "domain/validation/validate_project.hpp"

namespace kestrum::application {

std::expected<model::ProjectDocument, model::ErrorRecord> save_project_document(const ProjectLibrary& library,
                                                                                model::ProjectSaveRequest request) {
  model::ProjectDraft draft = std::move(request.draft);
  draft.name = std::string(base::trim_white_space(draft.name));
  draft = domain::derive_project_mode(std::move(draft));
  if (auto valid = domain::validate_project(draft); !valid) {
    return std::unexpected(model::ErrorRecord{std::move(valid.error().code), std::move(valid.error().message)});
  }
  const std::uint64_t now = library.clock->wall_clock_ms();
  const RevisionWords words{kProjectLibrary, domain::kNewProjectIdPrefix, project_id_invalid_error(),
                            "Saving an existing project requires its current revision."};
  auto plan =
      plan_document_revision(*library.store, words, request.project_id, request.expected_revision, now, *library.uuids);
  if (!plan) return std::unexpected(std::move(plan.error()));

  model::ProjectDocument document{model::kProjectSchemaVersion, plan->id, plan->revision,
                                  plan->created_at_ms,          now,      std::move(draft)};
  if (auto saved = library.store->save(document, plan->expected_revision); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return document;
}

}  // namespace kestrum::application
