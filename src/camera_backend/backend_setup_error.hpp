// Why the process's camera backend could not be set up (a KESTRUM_CAMERA_BACKEND value that
// names no backend, a fake camera folder without usable images): the whole sentence the
// person who started the program reads before start-up stops. No command answers it, so it
// carries no code.
#pragma once

#include <string>

namespace kestrum::camera_backend {

struct BackendSetupError {
  std::string message;
  friend bool operator==(const BackendSetupError&, const BackendSetupError&) = default;
};

}  // namespace kestrum::camera_backend
