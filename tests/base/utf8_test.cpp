// UTF-8: validation and the lossy conversion.
#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace kestrum::base {
namespace {

TEST(Utf8Lossy, ReplacesEachInvalidSubsequence) {
  EXPECT_EQ(to_utf8_lossy("plain"), "plain");
  EXPECT_EQ(to_utf8_lossy("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(to_utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(to_utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8(to_utf8_lossy("\x80\xC0\xF5 x")));
}

}  // namespace
}  // namespace kestrum::base
