// Index reflection for filters that read past a plane's edge: about the edge pixel, without
// repeating it (−1 reads 1, n reads n − 2), repeated until inside; a plane of one pixel reads
// the pixel itself.
#pragma once

#include <cstdint>

namespace kestrum::domain {

constexpr std::int64_t mirror_index(std::int64_t index, std::int64_t length) {
  if (length <= 1) {
    return 0;
  }
  const std::int64_t last = length - 1;
  while (index < 0 || index > last) {
    index = index < 0 ? -index : 2 * last - index;
  }
  return index;
}

}  // namespace kestrum::domain
