// UUIDs: the version and variant bits, both text forms, and the counting test source.
#include <gtest/gtest.h>

#include <set>

#include "platform/uuid.hpp"

namespace kestrum::platform {
namespace {

// Checks UUIDs mostly through their text. Random ones are tested for version, variant and
// distinctness, a patterned one for both written forms, and a table of texts for what the parser
// takes. Parsed values are written back with uuid_hyphenated, so the parser test relies on the
// form that TextForms pins. The counting and fixed sources are held to exact results.
TEST(Uuid, RandomUuidsAreVersion4AndDistinct) {
  RandomUuidSource source;
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string hex = uuid_simple_hex(source.new_v4());
    ASSERT_EQ(hex.size(), 32u);
    // Two digits make a byte, so digit 12 is the high half of byte 6, where the version sits.
    EXPECT_EQ(hex[12], '4');
    // The variant fixes the top two bits of byte 8 to 10, which leaves 8, 9, a or b as its first
    // digit.
    EXPECT_NE(std::string("89ab").find(hex[16]), std::string::npos);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(hex);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, TextForms) {
  Uuid uuid{};
  // 17 is 0x11, so byte i shows its index twice: byte 10 is 170, or "aa". The last, 15 * 17 = 255,
  // still fits a byte. A swapped or dropped byte would show in the text.
  for (std::size_t i = 0; i < uuid.size(); ++i) uuid[i] = static_cast<std::uint8_t>(i * 17);
  EXPECT_EQ(uuid_simple_hex(uuid), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(uuid_hyphenated(uuid), "00112233-4455-6677-8899-aabbccddeeff");
}

TEST(Uuid, ParsesTheFourTextFormsInEitherCase) {
  const std::string expected = "00112233-4455-6677-8899-aabbccddeeff";
  struct Case {
    std::string_view text;
    bool parses;
  };
  // The misplaced hyphen case still has 36 characters, and so has the one ending in "g", so a
  // check of the length alone would let both through.
  const Case cases[] = {
      {"00112233445566778899aabbccddeeff", true},
      {"00112233-4455-6677-8899-AABBCCDDEEFF", true},
      {"{00112233-4455-6677-8899-aabbccddeeff}", true},
      {"URN:uuid:00112233-4455-6677-8899-aabbccddeeff", true},
      {" 00112233-4455-6677-8899-aabbccddeeff", false},  // callers trim, the parser does not
      {"00112233-4455-6677-8899-aabbccddeef", false},
      {"0011223-34455-6677-8899-aabbccddeeff", false},   // a hyphen out of place
      {"00112233-4455-6677-8899-aabbccddeefg", false},
      {"{00112233445566778899aabbccddeeff}", false},     // braces only around the hyphenated form
      {"urn:uuid:00112233445566778899aabbccddeeff", false},
      {"(00112233-4455-6677-8899-aabbccddeeff)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_uuid(c.text);
    ASSERT_EQ(parsed.has_value(), c.parses) << c.text;
    if (parsed) EXPECT_EQ(uuid_hyphenated(*parsed), expected) << c.text;
  }
}

TEST(Uuid, SequenceCountsAndFixedRepeats) {
  SequenceUuidSource sequence;
  EXPECT_EQ(uuid_simple_hex(sequence.new_v4()), "00000000000040008000000000000001");
  EXPECT_EQ(uuid_simple_hex(sequence.new_v4()), "00000000000040008000000000000002");
  FixedUuidSource fixed(SequenceUuidSource::nth(9));
  EXPECT_EQ(fixed.new_v4(), fixed.new_v4());
}

}  // namespace
}  // namespace kestrum::platform
