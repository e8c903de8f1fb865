// List counts in summaries are 32-bit and stop at the largest value rather than wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace kestrum::domain {

constexpr std::uint32_t saturating_count(std::size_t count) {
  constexpr std::size_t kMaximum = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(count < kMaximum ? count : kMaximum);
}

}  // namespace kestrum::domain
