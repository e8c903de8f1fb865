// Camera hardware identity digest.
#include "camera_backend/hardware_id.hpp"

#include "base/hex.hpp"
#include "base/sha256.hpp"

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
  auto digest = base::sha256(input);
  if (!digest) return {};
  std::string text = "sha256:";
  base::append_hex_lower(text, *digest);
  return text;
}

}  // namespace kestrum::camera_backend
