// SHA-256 over OpenSSL libcrypto: the 32 digest bytes, or the same as 64 lower-case hex
// digits. The input is read in place; a frame of many megabytes is never copied.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kestrum::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

// libcrypto refused the digest (no SHA-256 in the loaded provider, or out of memory). Callers
// word the failure for their own users.
enum class Sha256Error { digest_failed };

std::expected<Sha256Digest, Sha256Error> sha256(std::span<const std::uint8_t> bytes);
std::expected<Sha256Digest, Sha256Error> sha256(std::string_view text);

std::expected<std::string, Sha256Error> sha256_hex(std::span<const std::uint8_t> bytes);
std::expected<std::string, Sha256Error> sha256_hex(std::string_view text);

}  // namespace kestrum::base
