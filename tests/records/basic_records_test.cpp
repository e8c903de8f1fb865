// The shared basic records Size, Roi and ImagePoint in every reader form: layouts, member
// matching, skipping, missing and duplicate members, number conversion and the messages
// with their positions.
#include "records/basic.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/record_forms.hpp"

namespace kestrum::records {
namespace {

using model::ImagePoint;
using model::Roi;
using model::Size;
using testing::read_text_forms;
using testing::read_value_forms;

// Runs JSON texts through the readers of Size, Roi and ImagePoint and compares records or exact
// errors. Most Size cases are rows of a table, read once through parsed values (borrowed and
// owned) and once straight from text (slice and file). Errors from values carry a message alone,
// while those from text add a line and column. The later tests cover repeated members, deep
// nesting, leftover text and the look-ahead after numbers, and the last one writes records and
// reads them back.
struct SizeRow {
  std::string text;
  // Expected outcome in the value forms and in the two text forms (message, line, columns).
  std::string value_message;  // empty: the record below
  // Kept apart from value_message because the forms can fail differently on one input: for [10, 5,
  // 1] the value forms count three elements, while the text forms stop at the third with "trailing
  // characters".
  std::string text_message;   // empty: the record below
  std::uint64_t line = 0;
  std::uint64_t slice_column = 0;
  // One more than slice_column where the error follows a number, equal to it in the other failing
  // rows.
  std::uint64_t file_column = 0;
  Size size{};
};

TEST(SizeReaders, EveryFormFollowsTheTable) {
  const SizeRow rows[] = {
      {R"({"height": 480, "note": "x", "width": 640})", "", "", 0, 0, 0, {640, 480}},
      {"[640, 480]", "", "", 0, 0, 0, {640, 480}},
      {R"({"width": 10, "height": 5, "depth": [1, {"x": null}]})", "", "", 0, 0, 0, {10, 5}},
      {R"({"Width": 10, "width": 11, "height": 5})", "", "", 0, 0, 0, {11, 5}},
      {R"({"w\u0069dth": 1, "height": 2})", "", "", 0, 0, 0, {1, 2}},
      {"[640]", "invalid length 1, expected struct Size with 2 elements",
       "invalid length 1, expected struct Size with 2 elements", 1, 5, 5},
      {"[]", "invalid length 0, expected struct Size with 2 elements",
       "invalid length 0, expected struct Size with 2 elements", 1, 2, 2},
      {"[10, 5, 1]", "invalid length 3, expected fewer elements in array", "trailing characters",
       1, 9, 9},
      {R"({"width": 640})", "missing field `height`", "missing field `height`", 1, 14, 14},
      {R"({"height": 5})", "missing field `width`", "missing field `width`", 1, 13, 13},
      {"{}", "missing field `width`", "missing field `width`", 1, 2, 2},
      {R"({"height": "x"})", "invalid type: string \"x\", expected u32",
       "invalid type: string \"x\", expected u32", 1, 14, 14},
      {R"({"width": -1, "height": 1})", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32", 1, 12, 13},
      {R"({"width": 4294967296, "height": 1})",
       "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32", 1, 20, 21},
      {R"({"width": 4294967295, "height": 0})", "", "", 0, 0, 0, {4294967295u, 0}},
      {R"({"width": 1.5, "height": 1})", "invalid type: floating point `1.5`, expected u32",
       "invalid type: floating point `1.5`, expected u32", 1, 13, 14},
      {R"({"width": 1280.0, "height": 1})",
       "invalid type: floating point `1280.0`, expected u32",
       "invalid type: floating point `1280.0`, expected u32", 1, 16, 17},
      {R"({"width": null, "height": 1})", "invalid type: null, expected u32",
       "invalid type: null, expected u32", 1, 14, 14},
      {R"({"width": true, "height": 1})", "invalid type: boolean `true`, expected u32",
       "invalid type: boolean `true`, expected u32", 1, 14, 14},
      {"null", "invalid type: null, expected struct Size", "invalid type: null, expected struct Size",
       1, 4, 4},
      {R"("10x5")", "invalid type: string \"10x5\", expected struct Size",
       "invalid type: string \"10x5\", expected struct Size", 1, 6, 6},
      // Text order in the text forms, key order in the value forms.
      {R"({"width": "640", "height": -1})", "invalid value: integer `-1`, expected u32",
       "invalid type: string \"640\", expected u32", 1, 15, 15},
  };
  for (const SizeRow& row : rows) {
    auto values = read_value_forms<Size>(row.text);
    auto texts = read_text_forms<Size>(row.text);
    // The two messages are tested separately, so a row may expect different outcomes from values
    // and from text. A failed ASSERT ends the test before a missing record or error is accessed.
    if (row.value_message.empty()) {
      ASSERT_TRUE(values.borrowed) << row.text << ": " << values.borrowed.error().display();
      EXPECT_EQ(*values.borrowed, row.size) << row.text;
      ASSERT_TRUE(values.owned) << row.text;
      EXPECT_EQ(*values.owned, row.size) << row.text;
    } else {
      ASSERT_FALSE(values.borrowed) << row.text;
      // No position is given, so the line and column must equal the defaults of ReadError: a
      // parsed value no longer knows where it stood in the text.
      EXPECT_EQ(values.borrowed.error(), (json::ReadError{row.value_message})) << row.text;
      ASSERT_FALSE(values.owned) << row.text;
      EXPECT_EQ(values.owned.error(), (json::ReadError{row.value_message})) << row.text;
    }
    if (row.text_message.empty()) {
      ASSERT_TRUE(texts.slice) << row.text << ": " << texts.slice.error().display();
      EXPECT_EQ(*texts.slice, row.size) << row.text;
      ASSERT_TRUE(texts.file) << row.text;
      EXPECT_EQ(*texts.file, row.size) << row.text;
    } else {
      ASSERT_FALSE(texts.slice) << row.text;
      // The line is shared by both text forms and the column is not. For {"width": -1, ...} the
      // number ends at column 12, which the slice form reports, while the file form reports the
      // comma at 13.
      EXPECT_EQ(texts.slice.error(), (json::ReadError{row.text_message, row.line, row.slice_column}))
          << row.text;
      ASSERT_FALSE(texts.file) << row.text;
      EXPECT_EQ(texts.file.error(), (json::ReadError{row.text_message, row.line, row.file_column}))
          << row.text;
    }
  }
}

TEST(SizeReaders, RepeatedMemberIsRefusedInTextAndCollapsedInValues) {
  const std::string text = R"({"width": 10, "height": 5, "width": 11})";
  auto texts = read_text_forms<Size>(text);
  ASSERT_FALSE(texts.slice);
  // Column 34 is the closing quote of the second "width", which starts at column 28.
  EXPECT_EQ(texts.slice.error(), (json::ReadError{"duplicate field `width`", 1, 34}));
  ASSERT_FALSE(texts.file);
  // Refused at once after the repeated name: nothing beyond it is looked at, in either form.
  EXPECT_EQ(texts.file.error(), (json::ReadError{"duplicate field `width`", 1, 34}));
  // The blank before the colon shows where reading stops: column 21 is the closing quote, so
  // neither the blank nor the colon has been counted.
  const std::string spaced = R"({"width": 10, "width" : 11})";
  auto spaced_texts = read_text_forms<Size>(spaced);
  ASSERT_FALSE(spaced_texts.slice);
  EXPECT_EQ(spaced_texts.slice.error(), (json::ReadError{"duplicate field `width`", 1, 21}));
  ASSERT_FALSE(spaced_texts.file);
  EXPECT_EQ(spaced_texts.file.error(), (json::ReadError{"duplicate field `width`", 1, 21}));
  // Refused at the second name even though height would be missing.
  EXPECT_EQ(from_json_slice<Size>(R"({"width": 1, "width": 2})").error().message,
            "duplicate field `width`");
  auto values = read_value_forms<Size>(text);
  ASSERT_TRUE(values.borrowed);
  // The parsed object holds one entry per name and the later one wins, so the width is 11 and the
  // reader sees no duplicate.
  EXPECT_EQ(*values.borrowed, (Size{11, 5}));
}

TEST(SizeReaders, UnknownMemberNestedDeeperThanTheLimitIsSkipped) {
  // 200 arrays inside one another, the innermost empty. They come before the wanted members, so
  // the skip must end exactly after the last bracket for width and height to be found.
  std::string deep = std::string(200, '[') + std::string(200, ']');
  auto texts = read_text_forms<Size>(R"({"junk": )" + deep + R"(, "width": 1, "height": 2})");
  ASSERT_TRUE(texts.slice) << texts.slice.error().display();
  EXPECT_EQ(*texts.slice, (Size{1, 2}));
  ASSERT_TRUE(texts.file);
}

TEST(SizeReaders, WholeTextRefusesEmptyInputAndTrailingText) {
  // Column 0 means that no character was read.
  EXPECT_EQ(from_json_slice<Size>("").error(), (json::ReadError{"EOF while parsing a value", 1, 0}));
  EXPECT_EQ(from_json_slice<Size>("[1, 2] x").error(),
            (json::ReadError{"trailing characters", 1, 8}));
  EXPECT_TRUE(from_json_slice<Size>("[1, 2] \n\t\r "));
  // Column 8 is the closing bracket: the comma at 7 becomes an error once no element follows it.
  EXPECT_EQ(from_json_slice<Size>("[10, 5,]").error(), (json::ReadError{"trailing comma", 1, 8}));
}

TEST(RoiReaders, ErrorPositionAfterANumberDiffersByTheLookAhead) {
  auto texts = read_text_forms<Roi>("[-1, 2, 3, 4]");
  // The slice form reports the last digit, at column 3. The file form has to take the next
  // character to learn that the number is over, and so reports the comma at 4.
  EXPECT_EQ(texts.slice.error(), (json::ReadError{"invalid value: integer `-1`, expected u32", 1, 3}));
  EXPECT_EQ(texts.file.error(), (json::ReadError{"invalid value: integer `-1`, expected u32", 1, 4}));
  // The written form decides: 1.0 is a whole number in value but is refused as floating point.
  EXPECT_EQ(from_json_slice<Roi>("[1.0, 2, 3, 4]").error().message,
            "invalid type: floating point `1.0`, expected u32");
  EXPECT_EQ(from_json_slice<Roi>("{\n\"x\": 1,\n\"y\": 2,\n\"width\": 3}").error(),
            (json::ReadError{"missing field `height`", 4, 11}));
  EXPECT_EQ(from_borrowed_value<Roi>(json::Value(true)).error().message,
            "invalid type: boolean `true`, expected struct Roi");
}

// ImagePoint follows the same rules as Size: a missing member is an error that names it, and an
// extra one is skipped.
TEST(ImagePointReaders, MissingAndUnknownMembers) {
  EXPECT_EQ(from_borrowed_value<ImagePoint>(*json::parse(R"({"x": 1})")).error().message,
            "missing field `y`");
  EXPECT_EQ(*from_borrowed_value<ImagePoint>(*json::parse(R"({"x": 1, "y": 2, "z": 3})")),
            (ImagePoint{1, 2}));
}

TEST(BasicWriters, EveryFormWritesMembersInOrder) {
  // Four different numbers, so two members swapped by a writer or a reader would show.
  Roi roi{1, 2, 3, 4};
  EXPECT_EQ(to_json(roi), R"({"x":1,"y":2,"width":3,"height":4})");
  EXPECT_EQ(*to_json_pretty(Size{1280, 720}), "{\n  \"width\": 1280,\n  \"height\": 720\n}");
  // Going through a value sorts the members by name, so height comes first here, while to_json
  // keeps x, y, width, height. The same sorting makes the value forms report a bad height before a
  // bad width.
  EXPECT_EQ(json::to_compact_text(to_value(roi)), R"({"height":4,"width":3,"x":1,"y":2})");
  // Both round trips must give the same record, although the text lists its members in one order
  // and the value in another.
  EXPECT_EQ(*from_json_slice<Roi>(to_json(roi)), roi);
  EXPECT_EQ(*from_owned_value<Roi>(to_value(roi)), roi);
}

}  // namespace
}  // namespace kestrum::records
