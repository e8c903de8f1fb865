// The guards cannot trip after the inspection's bounds checks; they keep the arithmetic safe
// for any caller.
#include "domain/reference_inspection/extract_roi_block.hpp"

#include <algorithm>

namespace kestrum::domain {
namespace {

model::CommandError block_error(const char* message) {
  return model::CommandError::make_unrecoverable("inspection_frame_invalid", message);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, model::CommandError> extract_roi_block(std::span<const std::uint8_t> plane,
                                                                                std::uint32_t width, std::int64_t x,
                                                                                std::int64_t y,
                                                                                std::uint32_t block_width,
                                                                                std::uint32_t block_height) {
  if (x < 0 || y < 0) {
    return std::unexpected(block_error("Invalid ROI pixel offset."));
  }
  const std::size_t bw = block_width;
  // Rows are checked from the top, so the first row that fails names the fault; the block is
  // allocated only once every row is known to lie in the plane.
  const auto row_offset = [&](std::uint32_t r) -> std::expected<std::uint64_t, model::CommandError> {
    std::uint64_t row = 0;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;
    if (__builtin_add_overflow(static_cast<std::uint64_t>(y), std::uint64_t{r}, &row) ||
        __builtin_mul_overflow(row, std::uint64_t{width}, &offset) ||
        __builtin_add_overflow(offset, static_cast<std::uint64_t>(x), &offset)) {
      return std::unexpected(block_error("Invalid ROI pixel offset."));
    }
    if (__builtin_add_overflow(offset, std::uint64_t{bw}, &end)) {
      return std::unexpected(block_error("Invalid ROI pixel range."));
    }
    if (end > plane.size()) {
      return std::unexpected(block_error("ROI pixels are outside the image."));
    }
    return offset;
  };
  for (std::uint32_t r = 0; r < block_height; ++r) {
    if (auto row = row_offset(r); !row) {
      return std::unexpected(row.error());
    }
  }
  std::vector<std::uint8_t> block(bw * block_height);
  for (std::uint32_t r = 0; r < block_height; ++r) {
    const std::uint64_t offset = static_cast<std::uint64_t>(y + r) * width + static_cast<std::uint64_t>(x);
    std::copy_n(plane.data() + offset, bw, block.data() + bw * r);
  }
  return block;
}

}  // namespace kestrum::domain
