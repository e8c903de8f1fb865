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

std::u32string utf8_code_points_lossy(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = well_formed_utf8_length(bytes.data() + i, bytes.size() - i);
    if (n == 0) {
      out.push_back(U'\uFFFD');
      i += maximal_invalid_length(bytes, i);
      continue;
    }
    const auto lead = static_cast<unsigned char>(bytes[i]);
    char32_t cp = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t j = 1; j < n; ++j) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + j]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

}  // namespace kestrum::base
