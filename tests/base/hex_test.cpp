// Hex digits: lower-case pairs, high nibble first; digit values of either case.
#include "base/hex.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kestrum::base {
namespace {

TEST(HexLower, WritesTwoLowerCaseDigitsPerByteHighNibbleFirst) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  // The bytes 0x0F and 0xF0 together show the nibble order and that a leading zero digit is kept;
  // swapped nibbles would give f00f.
  const Case cases[] = {
      {{}, ""},
      {{0x00}, "00"},
      {{0, 171, 255}, "00abff"},
      {{0x0F, 0xF0}, "0ff0"},
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "0123456789abcdef"},
      {{0xFF, 0x7F, 0x80}, "ff7f80"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex_lower(c.bytes), c.text) << c.text;
}

TEST(HexLower, AppendsAfterWhatIsThere) {
  std::string text = "sha256:";
  const std::uint8_t bytes[] = {0xBE, 0xEF};
  // The prefix must survive, so appending may not clear or overwrite the string.
  append_hex_lower(text, bytes);
  EXPECT_EQ(text, "sha256:beef");
}

TEST(HexDigitValue, ReadsBothCasesAndRefusesEverythingElse) {
  struct Case {
    int c;
    int value;
  };
  // The refused characters include the direct neighbours of the accepted ranges, such as / and :
  // around the digits. 0xB0 is '0' with the top bit set, so masking to seven bits would wrongly
  // accept it, and -1 checks a negative argument.
  const Case cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                        {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1},
                        {' ', -1}, {0, -1},   {0xB0, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(hex_digit_value(c.c), c.value) << c.c;
}

}  // namespace
}  // namespace kestrum::base
