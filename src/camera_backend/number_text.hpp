// Numbers as the camera messages write them: the shortest plain decimal that reads back to
// the same 64-bit float, whole numbers without a fraction part (-100, 2.5, 0.05).
#pragma once

#include <charconv>
#include <string>

namespace kestrum::camera_backend {

inline std::string shortest_decimal(double value) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return std::to_string(value);
  return std::string(buffer, result.ptr);
}

}  // namespace kestrum::camera_backend
