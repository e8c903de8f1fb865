// Numbers in report tables and lines: fixed notation from the exact binary value (ties to
// even), "." as the point, no exponent or grouping, whatever the user's locale.
#pragma once

#include <optional>
#include <string>

namespace kestrum::base {

// Six decimals, then trailing zeros and a trailing point removed (2.5 → "2.5", 3.0 → "3",
// 1e-7 → "0", -1e-7 → "-0"); empty for an absent, infinite or NaN number.
std::string format_report_number(std::optional<double> value);

// Exactly `decimals` digits after the point (2.5 with 2 → "2.50"); empty when not finite.
std::string format_report_fixed(double value, int decimals);

}  // namespace kestrum::base
