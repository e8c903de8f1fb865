// SHA-256: the published test vectors, as bytes and as 64 lower-case hex digits.
#include "base/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hex.hpp"

namespace kestrum::base {
namespace {

TEST(Sha256, DigestsTheStandardTestVectors) {
  struct Case {
    std::string input;
    const char* hex;
  };
  // The million-letter input fills exactly 15625 blocks of 64 bytes, so it checks many rounds of
  // chaining and padding that needs a block of its own.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    auto text = sha256_hex(c.input);
    ASSERT_TRUE(text) << c.input.size();
    EXPECT_EQ(*text, c.hex) << c.input.size();
    // The raw digest is turned to hex here and must match the same text, which ties both functions
    // to one expected value.
    auto digest = sha256(c.input);
    ASSERT_TRUE(digest);
    EXPECT_EQ(hex_lower(*digest), c.hex);
  }
}

TEST(Sha256, BytesAndTextOfTheSameContentDigestAlike) {
  const std::vector<std::uint8_t> bytes{'a', 'b', 'c', 0x00, 0xFF};
  // The explicit length 5 keeps the NUL and the byte after it; built from the bare literal, the
  // string would end after abc.
  const std::string text("abc\0\xFF", 5);
  EXPECT_EQ(sha256_hex(bytes), sha256_hex(text));
}

}  // namespace
}  // namespace kestrum::base
