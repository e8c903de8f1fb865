// The text of a 64-bit float: shortest round-trip digits, positional for decimal exponents
// -5 to 15 ("0.00001", "125.5", "10.0"), else exponent form ("1e+16", "1.5e-7"); always a
// decimal point or an exponent. Not-finite values have no text here (callers write null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrum::json {

// Room for the longest text: sign, 17 digits, "0." and 5 zeros, or an exponent.
inline constexpr std::size_t kFloatTextCapacity = 32;

// Writes the text of a finite value into buf (at least kFloatTextCapacity bytes); returns
// the length.
std::size_t format_float(double value, char* buf);
void append_float(std::string& out, double value);
void append_unsigned(std::string& out, std::uint64_t value);
void append_signed(std::string& out, std::int64_t value);

}  // namespace kestrum::json
