// Both forms start from the one fixed-decimal text of the code base.
#include "base/format_report_number.hpp"

#include <cmath>

#include "base/format_fixed.hpp"

namespace kestrum::base {

std::string format_report_fixed(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  return base::format_fixed(value, decimals);
}

std::string format_report_number(std::optional<double> value) {
  if (!value) return {};
  std::string text = format_report_fixed(*value, 6);
  if (text.empty()) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace kestrum::base
