// ASCII letter case: only 'A'-'Z' and 'a'-'z' fold, whatever the locale, so unit texts and
// file extensions compare the same on every station. Every other byte stands for itself.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::base {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_ascii_lower(std::string_view text);

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace kestrum::base
