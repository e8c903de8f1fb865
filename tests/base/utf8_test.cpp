// UTF-8: which byte sequences are well formed, and the lossy conversion that puts one U+FFFD
// for each maximal invalid subsequence (the Unicode "best practice" that WHATWG decoders follow).
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrum::base {
namespace {

#define R "\xEF\xBF\xBD"

struct Case {
  const char* what;
  std::string bytes;
  std::string lossy;  // the same as bytes for a well-formed text
};

const Case kCases[] = {
    {"empty", "", ""},
    {"ASCII with a NUL and DEL", std::string("a\0\x7F", 3), std::string("a\0\x7F", 3)},
    {"two bytes", "\xC2\x80\xC3\xA9\xDF\xBF", "\xC2\x80\xC3\xA9\xDF\xBF"},
    {"three bytes at the edges of the surrogates", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
     "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
    {"four bytes up to U+10FFFF", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
     "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
    {"the replacement character itself", R, R},

    {"overlong two-byte leads", "\xC0\x80\xC1\xBF", R R R R},
    {"overlong three bytes", "\xE0\x80\x80\xE0\x9F\xBF", R R R R R R},
    {"overlong four bytes", "\xF0\x80\x80\x80\xF0\x8F\xBF\xBF", R R R R R R R R},
    {"leading surrogate", "\xED\xA0\x80", R R R},
    {"trailing surrogate", "\xED\xBF\xBF", R R R},
    {"above U+10FFFF after F4", "\xF4\x90\x80\x80", R R R R},
    {"leads F5 to FF", "\xF5\x80\x80\x80\xF8\xFE\xFF", R R R R R R R},
    {"lone continuation bytes", "a\x80\xBF" "b", "a" R R "b"},

    {"truncated two bytes at the end", "x\xC3", "x" R},
    {"truncated three bytes at the end", "x\xE2\x82", "x" R},
    {"truncated four bytes at the end", "x\xF0\x9F\x98", "x" R},
    {"truncated three-byte prefix with a narrowed second byte", "\xE0\xA0", R},
    {"truncated before an ASCII byte", "\xE2\x82x\xF0\x9F\x98y", R "x" R "y"},
    {"truncated before another lead", "\xC3\xC3\xA9", R "\xC3\xA9"},
    {"the worked example of the Unicode standard", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a" R R R "b" R "c" R R "d"},
};

TEST(Utf8, ValidatesAndReplacesEachMaximalInvalidSubsequence) {
  for (const Case& c : kCases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.lossy) << c.what;
    EXPECT_EQ(to_utf8_lossy(c.bytes), c.lossy) << c.what;
    EXPECT_TRUE(is_valid_utf8(c.lossy)) << c.what;
  }
}

// Stepping by characters counts what the repair gives: each well-formed sequence and each
// maximal invalid subsequence once.
TEST(Utf8, CharacterLengthStepsAsTheRepairReplaces) {
  const auto steps = [](std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
      const std::size_t n = utf8_character_length(text.substr(i));
      if (n == 0) return std::string::npos;
      i += n;
    }
    return count;
  };
  for (const Case& c : kCases) EXPECT_EQ(steps(c.bytes), steps(c.lossy)) << c.what;
  EXPECT_EQ(utf8_character_length(""), 0u);
}

// The code points stand for the lossy text exactly: encoded again they give it byte for byte.
TEST(Utf8, CodePointsEncodeBackToTheLossyText) {
  for (const Case& c : kCases) {
    std::string encoded;
    for (char32_t cp : utf8_code_points_lossy(c.bytes)) append_utf8(encoded, cp);
    EXPECT_EQ(encoded, c.lossy) << c.what;
  }
  EXPECT_EQ(utf8_code_points_lossy("a\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80"), (std::u32string{U'a', 0xE9, 0x4E00, 0x1F600}));
}

TEST(Utf8, WellFormedLengthIsTheWholeSequenceOrNothing) {
  struct LengthCase {
    std::string bytes;
    std::size_t length;
  };
  const LengthCase cases[] = {
      {"a", 1},           {"\xC3\xA9z", 2},    {"\xE2\x82\xAC", 3}, {"\xF4\x8F\xBF\xBF", 4},
      {"\x80", 0},        {"\xC3", 0},         {"\xE2\x82", 0},     {"\xED\xA0\x80", 0},
      {"\xF4\x90\x80\x80", 0}, {"\xE0\x9F\xBF", 0}, {"\xC1\xBF", 0}, {"\xE2\x82x", 0},
  };
  for (const LengthCase& c : cases) {
    EXPECT_EQ(well_formed_utf8_length(c.bytes.data(), c.bytes.size()), c.length) << c.bytes;
  }
}

// Reading code points agrees with the lossy conversion: one U+FFFD per maximal invalid
// subsequence, so a name counts as many characters as its repaired form shows.
TEST(Utf8, DecodesCodePointsAsTheLossyConversionReadsThem) {
  for (const Case& c : kCases) {
    EXPECT_EQ(count_code_points(c.bytes), count_code_points(c.lossy)) << c.what;
  }
  const struct {
    std::string bytes;
    std::vector<char32_t> values;
  } cases[] = {
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'a', 0xE9, 0x20AC, 0x1F600}},
      {"\xE0\x80\x80" "b", {0xFFFD, 0xFFFD, 0xFFFD, U'b'}},
      {"\xE2\x82x", {0xFFFD, U'x'}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
  };
  for (const auto& c : cases) {
    std::vector<char32_t> values;
    for (std::string_view rest = c.bytes; !rest.empty();) {
      const Utf8CodePoint point = decode_utf8_front(rest);
      values.push_back(point.value);
      rest.remove_prefix(point.length);
    }
    EXPECT_EQ(values, c.values) << c.bytes;
  }
}

TEST(Utf8Lossy, ReplacesEachInvalidSubsequence) {
  EXPECT_EQ(to_utf8_lossy("plain"), "plain");
  EXPECT_EQ(to_utf8_lossy("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(to_utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(to_utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8(to_utf8_lossy("\x80\xC0\xF5 x")));
}

#undef R

}  // namespace
}  // namespace kestrum::base
