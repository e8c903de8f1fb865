// Frame length check shared by every operation that reads an RGB frame.
#include "domain/image/check_rgb_frame_size.hpp"

#include <string>

namespace kestrum::domain {

// Works out in 64 bits the byte count that the dimensions call for and compares it with the length
// given.
std::expected<void, model::CommandError> check_rgb_frame_size(std::size_t length, std::uint32_t width,
                                                              std::uint32_t height) {
  std::uint64_t pixels = 0;
  std::uint64_t expected = 0;
  // The product of two 32-bit values fits 64 bits, so only the multiplication by 3 can overflow.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), &pixels) ||
      __builtin_mul_overflow(pixels, std::uint64_t{3}, &expected)) {
    return std::unexpected(
        model::CommandError::make_unrecoverable("invalid_rgb_frame", "Invalid RGB frame dimensions."));
  }
  // A 2 × 2 frame needs 12 bytes; a zero width or height needs 0, so only an empty buffer passes.
  if (static_cast<std::uint64_t>(length) != expected) {
    return std::unexpected(model::CommandError::make_recoverable(
        "invalid_rgb_frame",
        "Expected " + std::to_string(expected) + " RGB bytes, received " + std::to_string(length) + "."));
  }
  return {};
}

}  // namespace kestrum::domain
