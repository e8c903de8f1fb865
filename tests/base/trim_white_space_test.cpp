// White-space trimming: every Unicode White_Space code point at either end, read from UTF-8;
// bytes that are not valid UTF-8 are text.
#include "base/trim_white_space.hpp"

#include <gtest/gtest.h>

namespace kestrum::base {
namespace {

TEST(TrimWhiteSpace, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {{"  a b  ", "a b"},         {"\t\n\r\v\f", ""},          {"\u00a0x\u3000", "x"},
                        {"\u2028\u2029\u202f", ""}, {"\xe2\x80\x8bx", "\xe2\x80\x8bx"},  // zero-width space is not white space
                        {"x\xc3", "x\xc3"},          {"\xe3\x80", "\xe3\x80"},     {"é ", "é"},
                        // overlong forms of a space and of U+00A0 are not white space
                        {"\xc0\xa0x\xe0\x80\xa0", "\xc0\xa0x\xe0\x80\xa0"}, {"\xe0\x82\xa0x", "\xe0\x82\xa0x"}};
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace kestrum::base
