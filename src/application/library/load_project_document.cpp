// Loading for the command: the mode follows the content whatever the file says, and a stored
// project that fails the gate is refused as "project_content_invalid" with the rule's message.
#include "application/library/find_project_folder.hpp"
#include "application/library/project_documents.hpp"
#include "domain/library/derive_project_mode.hpp"
#include "domain/library/document_id.hpp"
#include "domain/validation/validate_project.hpp"

namespace kestrum::application {

std::expected<model::ProjectDocument, model::CommandError> load_project_document(const ProjectLibrary& library,
                                                                                std::string_view project_id) {
  if (!domain::is_valid_document_id(project_id)) return std::unexpected(project_id_invalid_error());
  auto document = library.store->load(project_id);
  if (!document) return document;
  if (document->schema_version != model::kProjectSchemaVersion) {
    return std::unexpected(schema_unsupported_error(kProjectLibrary, document->draft.name, document->schema_version));
  }
  document->draft = domain::derive_project_mode(std::move(document->draft));
  if (auto valid = domain::validate_project(document->draft); !valid) {
    return std::unexpected(model::CommandError{"project_content_invalid", std::move(valid.error().message)});
  }
  return document;
}

}  // namespace kestrum::application
