// Which of the system's two languages a language tag names, as the page itself chooses: the
// primary subtag "en" is English, "zh" Simplified Chinese unless the tag says Traditional (the
// Hant script, or Taiwan, Hong Kong or Macao), which names neither. A tag is read in any letter
// case, with "_" for "-", and without a locale's encoding or modifier ("zh_CN.UTF-8@pinyin"), so
// that an HTTP Accept-Language item, a POSIX locale and the page's own lang read alike.
#pragma once

#include <optional>
#include <string_view>

namespace kestrum::shell {

enum class TextLanguage { english, chinese };

std::optional<TextLanguage> language_of_tag(std::string_view tag);

}  // namespace kestrum::shell
