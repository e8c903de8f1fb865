// The stable identity of a physical camera: "sha256:" + 64 lower-case hex digits over a fixed
// domain text, the backend name and the platform's identity of the device; empty when the
// platform gives no identity, so that no two cameras share one by accident.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::camera_backend {

std::string camera_hardware_id(std::string_view backend, std::string_view platform_identity);

}  // namespace kestrum::camera_backend
