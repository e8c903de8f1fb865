// The global path of a reference file: the store's relative path rule, then the file must be
// the reference's own, "{id}/{name}", so no document can point a repair at another file.
#include "application/references/reference_mirror.hpp"
#include "application/references/reference_names.hpp"
#include "application/references/validate_reference_asset_path.hpp"

namespace kestrum::application {

std::expected<Path, ReferenceCopyError> reference_asset_file_path(const Path& references_root,
                                                                  const model::ReferenceAsset& reference,
                                                                  ReferenceFile file) {
  const std::string* relative = reference_file_relative_path(reference, file);
  if (relative == nullptr) return std::unexpected(ReferenceCopyError{std::string(kReferencePathInvalidMessage)});
  auto full = validate_reference_asset_path(references_root, *relative);
  if (!full) return std::unexpected(ReferenceCopyError{std::move(full.error().message)});
  if (!is_reference_id(reference.id))
    return std::unexpected(ReferenceCopyError{std::string(kReferenceIdInvalidMessage)});
  if (*relative != reference_relative_path(reference.id, portable_file_name(file))) {
    return std::unexpected(ReferenceCopyError{std::string(kReferencePathInvalidMessage)});
  }
  return std::move(*full);
}

}  // namespace kestrum::application
