// ASCII case: only the 26 letters fold; other bytes, UTF-8 ones too, stand for themselves.
#include "base/ascii_case.hpp"

#include <gtest/gtest.h>

namespace kestrum::base {
namespace {

TEST(AsciiCase, OnlyAsciiLettersFold) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"px", "PX", true},         {"Px", "pX", true},      {"mm", "mm", true},     {"", "", true},
      {"mm", "mmm", false},       {"mm", "", false},       {"@", "`", false},      // 0x40/0x60 differ by the case bit
      {"[", "{", false},          {"\xC3\x89", "\xC3\xA9", false},                 // É and é are not ASCII
      {"Z", "z", true},           {"A", "a", true},        {"0", "0", true},
  };
  for (const Case& c : cases) EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(AsciiCase, LowerCaseCopiesEveryOtherByte) {
  EXPECT_EQ(to_ascii_lower("Confirm RISING Edge"), "confirm rising edge");
  EXPECT_EQ(to_ascii_lower(".JPEG"), ".jpeg");
  EXPECT_EQ(to_ascii_lower("\xC3\x89@[Z"), "\xC3\x89@[z");
  EXPECT_EQ(to_ascii_lower(""), "");
}

}  // namespace
}  // namespace kestrum::base
