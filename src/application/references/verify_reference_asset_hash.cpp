// A reference file checked against a stored identity, taken as stored, without trimming: an
// identity with blanks around it does not pass here.
#include "application/references/reference_mirror.hpp"
#include "application/references/mirror_support.hpp"
#include "application/references/verify_reference_image_hash.hpp"
#include "base/ascii_case.hpp"

namespace kestrum::application {

using mirror_detail::quoted;

std::expected<void, ReferenceCopyError> verify_reference_asset_hash(platform::FileSystem& file_system, const Path& file,
                                                                    std::string_view identity) {
  if (!is_sha256_identity(identity))
    return std::unexpected(ReferenceCopyError{std::string(kReferenceHashMissingMessage)});
  auto actual = hash_reference_asset_file(file_system, file);
  if (!actual) return std::unexpected(std::move(actual.error()));
  if (!base::equals_ignoring_ascii_case(*actual, identity)) {
    return std::unexpected(
        ReferenceCopyError{"Reference asset " + quoted(file) + " does not match its SHA-256 content identity."});
  }
  return {};
}

}  // namespace kestrum::application
