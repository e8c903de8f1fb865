// Checks that an RGB buffer holds exactly width × height × 3 bytes. Refuses dimensions whose
// byte count overflows 64 bits (not recoverable) and buffers of any other length (recoverable).
//
// Usage: if (auto ok = check_rgb_frame_size(bytes.size(), w, h); !ok) return std::unexpected(ok.error());
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "model/command_error.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> check_rgb_frame_size(std::size_t length, std::uint32_t width,
                                                              std::uint32_t height);

}  // namespace kestrum::domain
