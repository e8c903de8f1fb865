// towupper_l needs a UTF-8 locale object; C.UTF-8 is part of glibc, so it does not depend on
// the user's locale settings. Without it the mapping falls back to ASCII letters.
#include "application/library/folder_name_case.hpp"

#include <locale.h>
#include <wctype.h>

#include "base/utf8.hpp"

namespace kestrum::application {
namespace {

locale_t utf8_locale() {
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

char32_t upper(char32_t c) {
  const locale_t locale = utf8_locale();
  if (locale == static_cast<locale_t>(0)) return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
  return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), locale));
}

}  // namespace

std::u32string folder_name_case_key(std::string_view name) {
  std::u32string key;
  key.reserve(name.size());
  while (!name.empty()) {
    const base::Utf8CodePoint c = base::decode_utf8_front(name);
    key.push_back(upper(c.value));
    name.remove_prefix(c.length);
  }
  return key;
}

}  // namespace kestrum::application
