// Float and integer texts of the writers: the shortest round-trip digits, from std::to_chars
// or, for values that are exactly a short decimal, from the value itself.
#include "json/number_text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace kestrum::json {

namespace {

// The shortest round-trip digits of a positive finite value and the decimal exponent of the
// first digit: value = d1.d2…dn × 10^k.
struct Digits {
  char digits[20];
  int n = 0;
  int k = 0;
};

// A value that is exactly d × 10^-j.
struct ShortDecimal {
  std::uint64_t d = 0;
  int j = 0;
};

constexpr std::uint64_t kShortDecimalLimit = 1'000'000'000'000'000ull;  // fifteen digits
constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                          10ull,
                                          100ull,
                                          1'000ull,
                                          10'000ull,
                                          100'000ull,
                                          1'000'000ull,
                                          10'000'000ull,
                                          100'000'000ull,
                                          1'000'000'000ull,
                                          10'000'000'000ull,
                                          100'000'000'000ull,
                                          1'000'000'000'000ull,
                                          10'000'000'000'000ull,
                                          100'000'000'000'000ull,
                                          1'000'000'000'000'000ull};

// A value that is exactly d × 10^-j with d of at most fifteen digits (integers below 2^53,
// halves, quarters, …) has those digits as its shortest form: the rounding interval around it
// is narrower than 0.111 × 10^-j (half a unit in the last place is at most value × 2^-53), so
// no other decimal of as few digits lies in it. The general shortest search is far slower on
// exactly these values, which it reaches only after many steps.
bool exact_short_decimal(double value, ShortDecimal& out) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return false;  // zero and subnormals: the general path
  std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int e = biased - 1075;  // value = m × 2^e
  const int tz = std::countr_zero(m);
  m >>= tz;
  e += tz;  // m odd
  if (e >= 0) {
    if (std::bit_width(m) + e > 53) return false;
    out.d = m << e;
    out.j = 0;
    while (out.d % 10 == 0) {
      out.d /= 10;
      --out.j;
    }
    return out.d < kShortDecimalLimit;
  }
  // m × 5^j, odd, so without trailing zeros; 5^22 alone has sixteen digits.
  out.j = -e;
  if (out.j > 21) return false;
  std::uint64_t five = 1;
  for (int i = 0; i < out.j; ++i) five *= 5;
  const unsigned __int128 product = static_cast<unsigned __int128>(m) * five;
  if (product >= kShortDecimalLimit) return false;
  out.d = static_cast<std::uint64_t>(product);
  return true;
}

int digit_count(std::uint64_t d) {
  int n = 1;
  while (n < 16 && d >= kPowersOfTen[n]) ++n;
  return n;
}

void general_shortest(double value, Digits& out) {
  // Shortest round-trip digits in scientific form: d[.ddd]e(+|-)XX
  char sci[kFloatTextCapacity];
  auto result = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* p = sci;
  const char* end = result.ptr;
  out.n = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') {
      out.digits[out.n++] = *p;
    }
    ++p;
  }
  ++p;  // 'e'
  bool negative_exponent = (*p == '-');
  ++p;
  int k = 0;
  while (p < end) {
    k = k * 10 + (*p - '0');
    ++p;
  }
  out.k = negative_exponent ? -k : k;
}

// Positional text of an exact short decimal: its whole part, then its j decimals.
char* write_positional(char* out, const ShortDecimal& s) {
  if (s.j <= 0) {
    out = std::to_chars(out, out + 24, s.d * kPowersOfTen[-s.j]).ptr;
    *out++ = '.';
    *out++ = '0';
    return out;
  }
  // Past fifteen decimals the whole part is 0 (d has at most fifteen digits).
  const bool below_one = s.j >= 16 || s.d < kPowersOfTen[s.j];
  out = std::to_chars(out, out + 24, below_one ? 0 : s.d / kPowersOfTen[s.j]).ptr;
  *out++ = '.';
  std::uint64_t fraction = below_one ? s.d : s.d % kPowersOfTen[s.j];
  for (int i = s.j - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + s.j;
}

// The text from the digits: positional from 10^-5 to 10^15, else the exponent form.
char* write_digits(char* out, const Digits& s) {
  const char* digits = s.digits;
  const int n = s.n;
  const int k = s.k;
  if (k >= -5 && k <= 15) {
    if (k < 0) {
      *out++ = '0';
      *out++ = '.';
      for (int i = 0; i < -k - 1; ++i) {
        *out++ = '0';
      }
      std::memcpy(out, digits, static_cast<std::size_t>(n));
      out += n;
    } else if (k <= n - 2) {
      std::memcpy(out, digits, static_cast<std::size_t>(k + 1));
      out += k + 1;
      *out++ = '.';
      std::memcpy(out, digits + k + 1, static_cast<std::size_t>(n - k - 1));
      out += n - k - 1;
    } else {
      std::memcpy(out, digits, static_cast<std::size_t>(n));
      out += n;
      for (int i = 0; i < k - n + 1; ++i) {
        *out++ = '0';
      }
      *out++ = '.';
      *out++ = '0';
    }
  } else {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, static_cast<std::size_t>(n - 1));
      out += n - 1;
    }
    *out++ = 'e';
    *out++ = k < 0 ? '-' : '+';
    int magnitude = k < 0 ? -k : k;
    out = std::to_chars(out, out + 4, magnitude).ptr;
  }
  return out;
}

}  // namespace

std::size_t format_float(double value, char* buf) {
  char* out = buf;
  if (std::signbit(value)) {
    *out++ = '-';
    value = -value;
  }
  ShortDecimal exact;
  Digits digits;
  if (exact_short_decimal(value, exact)) {
    digits.n = digit_count(exact.d);
    digits.k = digits.n - 1 - exact.j;
    if (digits.k >= -5 && digits.k <= 15) {
      return static_cast<std::size_t>(write_positional(out, exact) - buf);
    }
    std::to_chars(digits.digits, digits.digits + sizeof digits.digits, exact.d);
  } else {
    general_shortest(value, digits);
  }
  return static_cast<std::size_t>(write_digits(out, digits) - buf);
}

void append_float(std::string& out, double value) {
  char buf[kFloatTextCapacity];
  out.append(buf, format_float(value, buf));
}

void append_unsigned(std::string& out, std::uint64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_signed(std::string& out, std::int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace kestrum::json
