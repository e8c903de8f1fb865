/*
 * Puts a document back from the backup of an interrupted save through the platform's recovery
 * routine, and turns a failure into the library's own error. The recipe and project entry points
 * differ only in the kind they pass on.
 */
#include "application/library/recover_document_save.hpp"

#include "platform/durable_directory.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> recover_document_save(platform::FileSystem& file_system,
                                                              const Path& document_path, const LibraryKind& kind) {
  // The kind's word must be the one the writer puts at the front of its backup names, or the
  // recovery would look for the wrong files.
  auto recovered = platform::recover_document_backups(file_system, document_path, kind.word());
  if (recovered) return {};
  return std::unexpected(model::CommandError{kind.code("_recovery_failed"),
                                            "Unable to recover interrupted " + std::string(kind.noun()) + " save '" +
                                                shown(document_path) + "': " + recovered.error().message});
}

std::expected<void, model::CommandError> recover_recipe_save(platform::FileSystem& file_system,
                                                            const Path& document_path) {
  return recover_document_save(file_system, document_path, kRecipeLibrary);
}

std::expected<void, model::CommandError> recover_project_save(platform::FileSystem& file_system,
                                                             const Path& document_path) {
  return recover_document_save(file_system, document_path, kProjectLibrary);
}

}  // namespace kestrum::application
