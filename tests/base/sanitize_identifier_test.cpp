// Safe identifiers: one "_" for every character outside ASCII letters, digits and "-", and for
// malformed bytes as many as the UTF-8 repair puts U+FFFD.
#include "base/sanitize_identifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/utf8.hpp"

namespace kestrum::base {
namespace {

TEST(SanitizeIdentifier, ReplacesEveryOtherCharacterByOneUnderscore) {
  const std::pair<std::string, std::string> cases[] = {
      {"Line-7 #2", "Line-7__2"},   // a blank then a number sign: two underscores
      {"a/b", "a_b"},
      {"Größe", "Gr__e"},           // ö and ß take two bytes each but give one underscore
      {"", ""},
      {"UPPER-lower-09", "UPPER-lower-09"},
      {"  x  ", "__x__"},           // no trimming
      {"日本", "__"},               // three-byte characters
      {"a\xF0\x9F\x98\x80" "b", "a_b"},  // four bytes
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_identifier(input), expected) << input;
}

TEST(SanitizeIdentifier, MalformedBytesCountAsTheRepairCountsThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\x80\xBF" "b", "a__b"},       // lone continuation bytes: one each
      {"x\xE2\x82y", "x_y"},           // a truncated sequence: one
      {"\xC0\x80", "__"},              // an overlong lead refuses its continuation
      {"\xED\xA0\x80", "___"},         // a surrogate: three
      {"\xC3\xC3\xA9", "__"},          // a lead cut short by another character
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(sanitize_identifier(input), expected) << input;
    EXPECT_EQ(sanitize_identifier(to_utf8_lossy(input)), expected) << input;
  }
}

}  // namespace
}  // namespace kestrum::base
