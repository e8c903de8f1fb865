// Device names are refused by Windows whatever follows the first dot, and folders travel
// between stations, so the rule holds here too. The byte cap leaves room for the "_1000"
// suffix and the 255-byte name limit of common file systems.
#include "domain/library/recipe_folder_base_name.hpp"

#include <algorithm>
#include <array>

#include "base/ascii_case.hpp"
#include "base/trim_white_space.hpp"
#include "base/utf8.hpp"

namespace kestrum::domain {
namespace {

constexpr std::size_t kMaximumCharacters = 80;
constexpr std::size_t kMaximumBytes = 195;

constexpr std::array<std::string_view, 28> kReservedDeviceNames = {
    "CON",  "PRN",  "AUX",       "NUL",       "COM1",      "COM2",      "COM3",      "COM4",      "COM5", "COM6",
    "COM7", "COM8", "COM9",      "LPT1",      "LPT2",      "LPT3",      "LPT4",      "LPT5",      "LPT6", "LPT7",
    "LPT8", "LPT9", "COM\u00B9", "COM\u00B2", "COM\u00B3", "LPT\u00B9", "LPT\u00B2", "LPT\u00B3",
};

bool becomes_underscore(char32_t c) {
  return base::is_white_space(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F) ||
         std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos;
}

void strip_dots_and_underscores(std::string& text) {
  const std::size_t first = text.find_first_not_of("._");
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text = text.substr(first, text.find_last_not_of("._") - first + 1);
}

// Replacement and collapsing in one pass: an "_" is not written after another.
std::string replace_unsafe_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const base::Utf8CodePoint c = base::decode_utf8_front(text);
    if (becomes_underscore(c.value) || c.value == U'_') {
      if (out.empty() || out.back() != '_') out.push_back('_');
    } else {
      out.append(text.substr(0, c.length));
    }
    text.remove_prefix(c.length);
  }
  return out;
}

// The first `count` characters and at most `bytes` bytes, cut at a character boundary.
void truncate(std::string& text, std::size_t count, std::size_t bytes) {
  std::string_view rest = text;
  std::size_t kept = 0;
  for (std::size_t n = 0; n < count && !rest.empty(); ++n) {
    const std::size_t length = base::decode_utf8_front(rest).length;
    if (kept + length > bytes) break;
    kept += length;
    rest.remove_prefix(length);
  }
  text.resize(kept);
}

}  // namespace

std::string recipe_folder_base_name(std::string_view recipe_name) {
  const std::string repaired = base::to_utf8_lossy(recipe_name);
  std::string name = replace_unsafe_characters(base::trim_white_space(repaired));
  strip_dots_and_underscores(name);
  truncate(name, kMaximumCharacters, kMaximumBytes);
  strip_dots_and_underscores(name);
  if (name.empty()) return std::string(kFallbackRecipeFolderName);

  const std::size_t stem_end = std::min(name.find('.'), name.size());
  const std::string_view stem = std::string_view(name).substr(0, stem_end);
  const bool reserved = std::ranges::any_of(
      kReservedDeviceNames, [&](std::string_view device) { return base::equals_ignoring_ascii_case(stem, device); });
  if (reserved) name.insert(stem_end, "_");
  return name;
}

}  // namespace kestrum::domain
