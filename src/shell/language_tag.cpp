/*
 * Normalizes a tag, then decides by its primary subtag and, for "zh", by marks of Traditional
 * Chinese.
 */
#include "shell/language_tag.hpp"

#include <string>

#include "base/ascii_case.hpp"

namespace kestrum::shell {

std::optional<TextLanguage> language_of_tag(std::string_view tag) {
  std::string read = base::to_ascii_lower(tag.substr(0, tag.find_first_of(".@")));
  for (char& c : read) {
    if (c == '_') c = '-';
  }
  const std::string_view primary = std::string_view(read).substr(0, read.find('-'));
  if (primary == "en") return TextLanguage::english;
  if (primary != "zh") return std::nullopt;
  // "hant" counts anywhere in the tag, a region just directly after "zh": "zh-Hans-TW" has neither
  // mark and reads as Chinese.
  const bool traditional = read.find("hant") != std::string::npos || read.starts_with("zh-tw") ||
                           read.starts_with("zh-hk") || read.starts_with("zh-mo");
  if (traditional) return std::nullopt;
  return TextLanguage::chinese;
}

}  // namespace kestrum::shell
