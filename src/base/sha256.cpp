// SHA-256 through EVP_Digest, which reads the buffer block by block where it stands.
#include "base/sha256.hpp"

#include <openssl/evp.h>

#include <algorithm>

#include "base/hex.hpp"

namespace kestrum::base {

std::expected<Sha256Digest, Sha256Error> sha256(std::span<const std::uint8_t> bytes) {
  // Sized for the largest digest libcrypto can write, not just for 32 bytes.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // EVP_Digest returns 1 on success. The length check ensures that the copy below takes 32 bytes
  // that were really written.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != std::tuple_size_v<Sha256Digest>) {
    return std::unexpected(Sha256Error::digest_failed);
  }
  Sha256Digest out;
  std::copy_n(digest.begin(), out.size(), out.begin());
  return out;
}

std::expected<Sha256Digest, Sha256Error> sha256(std::string_view text) {
  // Views the characters as bytes without copying them, so the text must outlive the call.
  return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A digest failure is passed on unchanged; otherwise the 32 bytes become 64 digits.
std::expected<std::string, Sha256Error> sha256_hex(std::span<const std::uint8_t> bytes) {
  auto digest = sha256(bytes);
  if (!digest) return std::unexpected(digest.error());
  return hex_lower(*digest);
}

std::expected<std::string, Sha256Error> sha256_hex(std::string_view text) {
  return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kestrum::base
