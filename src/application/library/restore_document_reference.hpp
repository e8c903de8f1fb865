// A loaded document's reference made whole again: mirrors left by an interrupted save are
// recovered first, then an image missing from the references root is restored from the
// document folder's portable copy. A failure is the library's "{word}_reference_identity_failed"
// or "{word}_reference_restore_failed" with the reference routine's message.
#pragma once

#include <expected>
#include <optional>

#include "application/library/library_files.hpp"
#include "model/reference.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> restore_document_reference(
    const LibraryFiles& files, const LibraryKind& kind,
    std::optional<model::ReferenceAsset>& reference, const Path& folder);

}  // namespace kestrum::application
