// Fixed-decimal texts through std::to_chars, which rounds from the exact binary value; printf
// would depend on the C locale's decimal point.
#include "base/format_fixed.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace kestrum::base {

std::string format_fixed(double value, int decimals) {
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value > 0 ? "inf" : "-inf";
  }
  // 309 integer digits at most, plus sign, point and the decimals asked for.
  std::string text(330 + static_cast<std::size_t>(decimals), '\0');
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                    std::chars_format::fixed, decimals);
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
  return text;
}

}  // namespace kestrum::base
