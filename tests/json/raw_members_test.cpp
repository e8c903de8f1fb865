// The members of an object text with each value's bytes as they stand: spacing, key order,
// number spellings and escapes kept; a repeated key answered by its later member; and every
// text json::parse refuses refused with json::parse's own error and position.
#include <gtest/gtest.h>

#include "json/parse.hpp"
#include "json/raw_members.hpp"

namespace kestrum::json {
namespace {

TEST(RawMembers, EachValueIsItsBytesAsTheyStand) {
  const std::string text = " { \"z\" :  { \"b\" : 1.50 ,\"a\":[ 1e2 , \"\\u00e9\" ] } ,\"id\":7,\"id\" : \"x\" , \"n\":null}\n";
  auto members = read_raw_members(text);
  ASSERT_TRUE(members) << members.error().display();
  ASSERT_TRUE(members->has_value());
  std::vector<std::pair<std::string, std::string>> got;
  for (const RawMember& member : **members) got.emplace_back(member.key, std::string(member.text));
  const std::vector<std::pair<std::string, std::string>> expected{
      {"z", R"({ "b" : 1.50 ,"a":[ 1e2 , "\u00e9" ] })"}, {"id", "7"}, {"id", R"("x")"}, {"n", "null"}};
  EXPECT_EQ(got, expected);
  ASSERT_NE(find_raw_member(**members, "id"), nullptr);
  EXPECT_EQ(find_raw_member(**members, "id")->text, R"("x")") << "the later member, as json::parse keeps it";
  EXPECT_EQ(find_raw_member(**members, "args"), nullptr);
  // A key is matched decoded.
  auto escaped = read_raw_members(R"({"\u0061rgs":{}})");
  ASSERT_TRUE(escaped && escaped->has_value());
  EXPECT_NE(find_raw_member(**escaped, "args"), nullptr);
}

TEST(RawMembers, ATextThatIsNoObjectIsNone) {
  for (const char* text : {"[1,2]", " 5 ", "\"text\"", "null"}) {
    auto members = read_raw_members(text);
    ASSERT_TRUE(members) << text;
    EXPECT_FALSE(members->has_value()) << text;
  }
}

TEST(RawMembers, WhatJsonParseRefusesIsRefusedWithItsErrorAndPosition) {
  const std::string deep = "{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}";
  const std::string too_deep = "{\"a\":" + std::string(128, '[') + std::string(128, ']') + "}";
  for (const std::string& text : std::vector<std::string>{
           "", "not json", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{\"a\":[1,]}", "{\"a\":[1 2]}", "{\"a\":1} x",
           "{1:2}", "{\"a\":1e400}", "{\"a\":-}", "{\"a\":\"\\q\"}", "{\"a\":\"\xff\"}", "{\"a\":tru}", "[1,]",
           too_deep, deep, "{\"a\":{\"b\":[{}, {\"c\":18446744073709551616}]}}"}) {
    SCOPED_TRACE(text);
    auto parsed = parse(text);
    auto members = read_raw_members(text);
    ASSERT_EQ(members.has_value(), parsed.has_value());
    if (!parsed) {
      EXPECT_EQ(members.error().display(), parsed.error().display());
    }
  }
}

}  // namespace
}  // namespace kestrum::json
