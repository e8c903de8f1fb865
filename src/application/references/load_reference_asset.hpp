// Reads a stored reference as a request or document names it: the id must pass the
// reference id rule ("reference_id_invalid"), then the store reads, checks and decodes its
// raw image. Changes nothing on disk.
#pragma once

#include <expected>

#include "application/references/reference_store.hpp"

namespace kestrum::application {

std::expected<LoadedReference, model::CommandError> load_reference_asset(ReferenceStore& store,
                                                                        const model::ReferenceAsset& asset);

}  // namespace kestrum::application
