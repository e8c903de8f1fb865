// Bytes of "%XX" escapes, then the lossy UTF-8 repair.
#include "shell/percent_decode.hpp"

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace kestrum::shell {

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie within the text, so a "%4" at its end is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = base::hex_digit_value(text[i + 1]);
      int low = base::hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        // The loop's own step passes the third character, so decoded bytes aren't read again:
        // "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return base::to_utf8_lossy(bytes);
}

std::string_view uri_path(std::string_view uri) { return uri.substr(0, uri.find_first_of("?#")); }

}  // namespace kestrum::shell
