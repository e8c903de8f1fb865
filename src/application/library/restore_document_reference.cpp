/*
 * Runs two repairs on a loaded document's reference in a fixed order and gives each its own error
 * code. The first failure ends the run, so nothing is restored while mirrors are still
 * unrecovered.
 */
#include "application/library/restore_document_reference.hpp"

#include "application/references/reference_mirror.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> restore_document_reference(
    const LibraryFiles& files, const LibraryKind& kind,
    std::optional<model::ReferenceAsset>& reference, const Path& folder) {
  if (auto recovered =
          recover_reference_mirrors(files.ports, reference, folder, files.references_root);
      !recovered) {
    // The routine's message is kept as it is, so the code alone names the step.
    return std::unexpected(
        model::CommandError{kind.code("_reference_identity_failed"), std::move(recovered.error().message)});
  }
  if (auto restored =
          restore_reference_from_portable(files.ports, reference, folder, files.references_root);
      !restored) {
    return std::unexpected(
        model::CommandError{kind.code("_reference_restore_failed"), std::move(restored.error().message)});
  }
  return {};
}

}  // namespace kestrum::application
