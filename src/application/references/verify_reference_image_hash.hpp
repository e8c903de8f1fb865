// The content identity check of a stored reference image: the identity, trimmed, must be 64
// hex digits ("reference_hash_missing" otherwise), and the lower-case SHA-256 of the bytes
// must equal it ignoring case ("reference_hash_mismatch" otherwise).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "model/command_error.hpp"

namespace kestrum::application {

inline constexpr std::string_view kReferenceHashMissingMessage =
    "Reference metadata does not contain a valid SHA-256 content identity.";

// Exactly 64 characters, each 0-9, a-f or A-F.
bool is_sha256_identity(std::string_view text);

// Why no digest could be taken; the caller puts the reason into its own message.
struct DigestUnavailable {
  std::string reason;
  friend bool operator==(const DigestUnavailable&, const DigestUnavailable&) = default;
};

// The lower-case hex SHA-256 of `bytes`; libcrypto's refusal is answered with its reason.
std::expected<std::string, DigestUnavailable> content_identity(std::span<const std::uint8_t> bytes);

std::expected<void, model::CommandError> verify_reference_image_hash(std::string_view identity,
                                                                    std::span<const std::uint8_t> bytes);

}  // namespace kestrum::application
