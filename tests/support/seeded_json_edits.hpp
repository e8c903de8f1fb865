// Seeded edits of a JSON text for the tests that hold a straight reader to the value tree: one to
// three edits, each a byte replaced by one of JSON's own characters (or a broken UTF-8 byte), a
// short run dropped or doubled, or a member put first into the nearest object before the edit, so
// that repeated keys meet the reader at every depth.
#pragma once

#include <cstddef>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace kestrum::test_support {

inline constexpr std::string_view kJsonEditAlphabet = "{}[]\",:0123456789.eE+-tfnul \\ax\x80\xc3\xa9";

// With a single member no number is drawn to choose it, so a caller with one member keeps the
// sequence its seed gave before the helper existed.
inline std::string edit_json_text(std::string text, std::mt19937& random, std::span<const std::string> members) {
  const int edits = 1 + static_cast<int>(random() % 3);
  for (int e = 0; e < edits; ++e) {
    const std::size_t at = random() % text.size();
    switch (random() % 4) {
      case 0:
        text[at] = kJsonEditAlphabet[random() % kJsonEditAlphabet.size()];
        break;
      case 1:
        text.erase(at, 1 + random() % 3);
        break;
      case 2:
        text.insert(at, text.substr(at, 1 + random() % 8));
        break;
      default: {
        const std::size_t brace = text.rfind('{', at);
        if (brace == std::string::npos) break;
        const std::string& member = members.size() == 1 ? members[0] : members[random() % members.size()];
        text.insert(brace + 1, member);
      }
    }
  }
  return text;
}

}  // namespace kestrum::test_support
