// Fixed-decimal number text, the same on every machine: correctly rounded from the exact
// binary value (ties to even), "." as the point, no exponent, no grouping, whatever the
// locale. Non-finite values are written as "NaN", "inf" or "-inf".
#pragma once

#include <string>

namespace kestrum::base {

// The value with exactly `decimals` digits after the point: 2.5 with 2 gives "2.50",
// 278.4375 with 3 gives "278.438", -1e-7 with 6 gives "-0.000000".
std::string format_fixed(double value, int decimals);

}  // namespace kestrum::base
