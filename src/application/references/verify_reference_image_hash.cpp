// The identity check of the reference store.
#include "application/references/verify_reference_image_hash.hpp"

#include "base/ascii_case.hpp"
#include "base/hex.hpp"
#include "base/sha256.hpp"
#include "base/trim_white_space.hpp"

namespace kestrum::application {

// Checks image bytes against a stored identity. The identity is trimmed and its form tested before
// the bytes are hashed and compared, so malformed metadata costs no hashing.
bool is_sha256_identity(std::string_view text) { return base::is_sha256_hex(text); }

std::expected<std::string, DigestUnavailable> content_identity(std::span<const std::uint8_t> bytes) {
  auto digest = base::sha256_hex(bytes);
  if (!digest) return std::unexpected(DigestUnavailable{"the SHA-256 digest is unavailable"});
  return std::move(*digest);
}

std::expected<void, model::CommandError> verify_reference_image_hash(std::string_view identity,
                                                                    std::span<const std::uint8_t> bytes) {
  const std::string_view trimmed = base::trim_white_space(identity);
  if (!is_sha256_identity(trimmed)) {
    return std::unexpected(model::CommandError{"reference_hash_missing", std::string(kReferenceHashMissingMessage)});
  }
  auto actual = content_identity(bytes);
  // A digest that could not be taken is answered as a mismatch too, and its own reason goes no
  // further. The test of actual has to come first, because the comparison dereferences it.
  if (!actual || !base::equals_ignoring_ascii_case(*actual, trimmed)) {
    return std::unexpected(model::CommandError{
        "reference_hash_mismatch", "Reference image bytes do not match the content identity stored in metadata."});
  }
  return {};
}

}  // namespace kestrum::application
