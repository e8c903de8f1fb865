// The content identity of a reference file, read whole.
#include "application/references/reference_mirror.hpp"
#include "application/references/mirror_support.hpp"
#include "application/references/verify_reference_image_hash.hpp"

namespace kestrum::application {

using mirror_detail::quoted;

// Reads the file into memory in one piece and hashes it. A failed read and a failed hash give the
// same opening words and differ only in the reason at the end.
std::expected<std::string, ReferenceCopyError> hash_reference_asset_file(platform::FileSystem& file_system,
                                                                         const Path& file) {
  auto bytes = file_system.read_file(file);
  if (!bytes) {
    return std::unexpected(ReferenceCopyError{"Unable to read reference asset " + quoted(file) +
                                              " for identity verification: " + bytes.error().message});
  }
  // The characters are viewed as bytes without a copy. This is the function create_reference_asset
  // uses for the raw image, so the two results can be compared.
  auto identity = content_identity(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!identity) {
    return std::unexpected(ReferenceCopyError{"Unable to read reference asset " + quoted(file) +
                                              " for identity verification: " + identity.error().reason});
  }
  return std::move(*identity);
}

}  // namespace kestrum::application
