// One "_" per character outside the safe set; characters stepped as the lossy UTF-8 repair
// steps them.
#include "base/sanitize_identifier.hpp"

#include "base/utf8.hpp"

namespace kestrum::base {

std::string sanitize_identifier(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back('_');
    i += utf8_character_length(text.substr(i));
  }
  return out;
}

}  // namespace kestrum::base
