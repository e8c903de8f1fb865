// Float and integer texts of the writers, built from std::to_chars shortest digits.
#include "json/number_text.hpp"

#include <charconv>
#include <cstring>
#include <system_error>

namespace kestrum::json {

std::size_t format_float(double value, char* buf) {
  // Shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)XX
  char sci[kFloatTextCapacity];
  auto result = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* p = sci;
  const char* end = result.ptr;
  char* out = buf;
  if (*p == '-') {
    *out++ = '-';
    ++p;
  }
  char digits[20];
  int n = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') {
      digits[n++] = *p;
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
  if (negative_exponent) {
    k = -k;
  }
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
    auto r = std::to_chars(out, buf + kFloatTextCapacity, magnitude);
    out = r.ptr;
  }
  return static_cast<std::size_t>(out - buf);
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
