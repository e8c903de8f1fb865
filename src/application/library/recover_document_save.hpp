// Repairs a document folder before it is trusted: when its "recipe.json" ("project.json") is
// missing and exactly one backup of an interrupted save lies beside it, the backup becomes
// the document again. Two backups are refused ("{kind}_recovery_failed"); a folder that
// does not exist, or whose document is there, is left alone.
#pragma once

#include <expected>

#include "application/library/library_files.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> recover_recipe_save(platform::FileSystem& file_system,
                                                            const Path& document_path);
std::expected<void, model::CommandError> recover_project_save(platform::FileSystem& file_system,
                                                             const Path& document_path);

std::expected<void, model::CommandError> recover_document_save(platform::FileSystem& file_system,
                                                              const Path& document_path, const LibraryKind& kind);

}  // namespace kestrum::application
