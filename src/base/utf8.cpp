// UTF-8 validation and lossy repair (the replacement follows the maximal-subpart rule).
#include "base/utf8.hpp"

namespace kestrum::base {

namespace {

// The length of the maximal invalid subsequence at i: the lead and the continuation bytes
// that still agree with it (at least 1).
std::size_t maximal_invalid_length(std::string_view s, std::size_t i) {
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(s[i]));
  std::size_t j = 1;
  while (j < static_cast<std::size_t>(lead.length) && i + j < s.size() &&
         utf8_continues(lead, static_cast<int>(j), static_cast<unsigned char>(s[i + j]))) {
    ++j;
  }
  return j;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = well_formed_utf8_length(bytes.data() + i, bytes.size() - i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t utf8_character_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (const std::size_t n = well_formed_utf8_length(bytes.data(), bytes.size())) return n;
  return maximal_invalid_length(bytes, 0);
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t n = well_formed_utf8_length(bytes.data() + i, bytes.size() - i)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += maximal_invalid_length(bytes, i);
    }
  }
  return out;
}

}  // namespace kestrum::base
