// Number texts for operator messages: fixed decimals correctly rounded from the exact binary
// value, and plain decimal integers. Non-finite values are written as "NaN", "inf" or "-inf".
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::domain {

// The value with exactly `decimals` digits after the point, rounded correctly (the nearest
// decimal text to the exact binary value, ties to even).
std::string format_fixed(double value, int decimals);

}  // namespace kestrum::domain
