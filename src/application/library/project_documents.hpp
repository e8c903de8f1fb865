// The bodies of the load_project and save_project commands over the project store: the id
// rule, the schema version, the mode derived from the content, the content gate, and for a
// save the trimmed name and the revision protocol of the recipes. Failures are passed on
// unchanged.
#pragma once

#include <expected>
#include <string_view>

#include "application/library/project_store.hpp"

namespace kestrum::application {

// The stored document with its mode derived again (the file is not rewritten).
std::expected<model::ProjectDocument, model::CommandError> load_project_document(const ProjectLibrary& library,
                                                                                std::string_view project_id);

std::expected<model::ProjectDocument, model::CommandError> save_project_document(const ProjectLibrary& library,
                                                                                model::ProjectSaveRequest request);

}  // namespace kestrum::application
