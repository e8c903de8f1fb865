// Camera hardware identity digest.
#include "camera_backend/hardware_id.hpp"

#include <openssl/evp.h>

#include <array>

namespace kestrum::camera_backend {

std::string camera_hardware_id(std::string_view backend, std::string_view platform_identity) {
  if (platform_identity.empty()) return {};
  // Length-prefixed parts keep ("ab", "c") and ("a", "bc") apart.
  std::string input = "kestrum-camera-hardware-id/v1";
  for (std::string_view part : {backend, platform_identity}) {
    input += '\0';
    input += std::to_string(part.size());
    input += ':';
    input += part;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "sha256:";
  for (unsigned i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace kestrum::camera_backend
