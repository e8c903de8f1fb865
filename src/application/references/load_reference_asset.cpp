// Loading: the id rule, then the store's read.
#include "application/references/load_reference_asset.hpp"

#include <string>

#include "application/references/reference_names.hpp"

namespace kestrum::application {

// Testing the id here gives the caller "reference_id_invalid"; the file store's own id test
// answers with "reference_path_invalid" instead. The store is not called at all for a refused id.
std::expected<LoadedReference, model::CommandError> load_reference_asset(ReferenceStore& store,
                                                                        const model::ReferenceAsset& asset) {
  if (!is_reference_id(asset.id)) {
    return std::unexpected(model::CommandError{"reference_id_invalid", std::string(kReferenceIdInvalidMessage)});
  }
  return store.read(asset);
}

}  // namespace kestrum::application
