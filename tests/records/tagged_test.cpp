// Type-tagged records in every form: the tag anywhere in an object or first in an array,
// held content keeping number kinds, variant layouts and their messages, the "none"
// variant, the lenient unit of enumerations inside held content, and writing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/record_forms.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"

namespace kestrum::records::tagged_test {

// The defaulted comparisons in this and the following structs are what lets EXPECT_EQ compare
// whole records, down through the variant in Geometry.
struct EdgePoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const EdgePoint&, const EdgePoint&) = default;
};
// None stands first in Geometry's variant, so a default Geometry holds None. Rows that expect a
// refusal rely on this and leave `expected` out.
struct None {
  friend bool operator==(const None&, const None&) = default;
};
struct EdgePair {
  model::AutoMeasurementDirection direction = model::AutoMeasurementDirection::Horizontal;
  double first_position = 0.0;
  std::optional<EdgePoint> first_edge;
  std::vector<EdgePoint> points;
  friend bool operator==(const EdgePair&, const EdgePair&) = default;
};
// The members are u32, which is why the table below refuses both `1.0` and `-1` for `left`.
struct Box {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
  friend bool operator==(const Box&, const Box&) = default;
};
struct Polygon {
  std::vector<model::ImagePoint> points;
  friend bool operator==(const Polygon&, const Polygon&) = default;
};
// The alternatives stand in the same order as the entries of DescribeTagged<Geometry>::variants.
// Names can't pair them, since Box is called "Box" in its own description and "Rectangle" in the
// table, so a new alternative needs its entry at the same place.
struct Geometry {
  std::variant<None, EdgePair, Box, Polygon> value;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};
struct Holder {
  std::string id;
  Geometry geometry;
  friend bool operator==(const Holder&, const Holder&) = default;
};

}  // namespace kestrum::records::tagged_test

namespace kestrum::records {

using namespace tagged_test;

// With an empty tuple the array form takes nothing after the tag: `["none"]` reads, while
// `["none", 1]` is one element too long. The object form still passes over members it doesn't
// know.
template <>
struct Describe<None> {
  static constexpr std::string_view name = "None";
  static constexpr auto members = std::tuple{};
};
template <>
struct Describe<EdgePoint> {
  static constexpr std::string_view name = "EdgePoint";
  static constexpr auto members = std::tuple{required("x", &EdgePoint::x), required("y", &EdgePoint::y)};
};
// `firstEdge` may be missing from an object and is left out when written without a value, yet it
// keeps its place in the array form. There a null has to stand third, before the points, as in
// `["edge-pair", "any", 1.5, null, [[1, 2]]]`.
template <>
struct Describe<EdgePair> {
  static constexpr std::string_view name = "EdgePair";
  static constexpr auto members = std::tuple{
      required("direction", &EdgePair::direction), required("firstPosition", &EdgePair::first_position),
      none_able_defaulted("firstEdge", &EdgePair::first_edge).omit_when_absent(),
      required("points", &EdgePair::points)};
};
template <>
struct Describe<Box> {
  static constexpr std::string_view name = "Box";
  static constexpr auto members = std::tuple{required("left", &Box::left), required("top", &Box::top),
                                             required("right", &Box::right),
                                             required("bottom", &Box::bottom)};
};
template <>
struct Describe<Polygon> {
  static constexpr std::string_view name = "Polygon";
  static constexpr auto members = std::tuple{required("points", &Polygon::points)};
};
// Each entry pairs the tag met in JSON with the name used in messages. The tag "rectangle" gives
// "struct variant Geometry::Rectangle", and `Rectangle` itself is refused as a tag because the
// match is exact.
template <>
struct DescribeTagged<Geometry> {
  static constexpr std::string_view name = "Geometry";
  static constexpr auto alternatives = &Geometry::value;
  static constexpr std::array<TagVariant, 4> variants = {
      {{"none", "None"}, {"edge-pair", "EdgePair"}, {"rectangle", "Rectangle"}, {"polygon", "Polygon"}}};
};
template <>
struct Describe<Holder> {
  static constexpr std::string_view name = "Holder";
  static constexpr auto members =
      std::tuple{required("id", &Holder::id), required("geometry", &Holder::geometry)};
};

namespace {

using testing::read_text_forms;
using testing::read_value_forms;

// The tags as an unknown-variant message lists them, in the order of the variants table. Adding or
// moving an entry there changes this text too.
const char* kTags = "one of `none`, `edge-pair`, `rectangle`, `polygon`";

struct Row {
  std::string text;
  std::string message;  // empty: reads `expected`
  Geometry expected{};
};

TEST(TaggedReaders, EveryFormFollowsTheTable) {
  // Lengths in the array form leave the tag out: `["rectangle", 1, 2, 3]` is reported as length 3,
  // not 4. The number is the place of the first required member without an element, so
  // `["edge-pair", "any", 1.5]` also gives 3: two elements were read, `firstEdge` took its default
  // at place 2, and `points` was missing at place 3. Surplus elements are refused with a different
  // wording, "expected 4 elements in sequence".
  const Row rows[] = {
      {R"({"type": "rectangle", "left": 1, "top": 2, "right": 3, "bottom": 4})", "", {Box{1, 2, 3, 4}}},
      {R"({"left": 1, "top": 2, "right": 3, "bottom": 4, "type": "rectangle"})", "", {Box{1, 2, 3, 4}}},
      {R"({"left": 1, "type": "rectangle", "top": 2, "right": 3, "bottom": 4, "more": [{}]})", "",
       {Box{1, 2, 3, 4}}},
      {R"({"type": "none"})", "", {None{}}},
      {R"({"type": "none", "left": 1})", "", {None{}}},
      {R"(["none"])", "", {None{}}},
      {R"(["none", 1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["rectangle", 1, 2, 3, 4])", "", {Box{1, 2, 3, 4}}},
      {R"(["rectangle", 1, 2, 3])",
       "invalid length 3, expected struct variant Geometry::Rectangle with 4 elements"},
      {R"(["rectangle", 1, 2, 3, 4, 5])", "invalid length 5, expected 4 elements in sequence"},
      {R"(["polygon", [[1, 2]], 3])", "invalid length 2, expected 1 element in sequence"},
      {R"(["polygon", [[1, 2, 3]]])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"type": "polygon", "points": [{"x": 1, "y": 2}, [3, 4]]})", "",
       {Polygon{{{1, 2}, {3, 4}}}}},
      {"[]", "missing field `type`"},
      {R"({"left": 1})", "missing field `type`"},
      {R"({"type": 3})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"type": "Rectangle"})", std::string("unknown variant `Rectangle`, expected ") + kTags},
      {R"("rectangle")", "invalid type: string \"rectangle\", expected internally tagged enum Geometry"},
      {"null", "invalid type: null, expected internally tagged enum Geometry"},
      {R"({"type": "rectangle", "left": 1.0, "top": 2, "right": 3, "bottom": 4})",
       "invalid type: floating point `1.0`, expected u32"},
      {R"({"type": "rectangle", "left": -1, "top": 2, "right": 3, "bottom": 4})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"type": "rectangle", "left": 1, "top": 2, "right": 3})", "missing field `bottom`"},
      {R"({"type": "edge-pair", "direction": "vertical", "firstPosition": 2, "points": []})", "",
       {EdgePair{model::AutoMeasurementDirection::Vertical, 2.0, std::nullopt, {}}}},
      // Inside held content the one-key object of an enumeration may hold {}.
      {R"({"type": "edge-pair", "direction": {"vertical": {}}, "firstPosition": 2, "points": []})",
       "", {EdgePair{model::AutoMeasurementDirection::Vertical, 2.0, std::nullopt, {}}}},
      {R"({"type": "edge-pair", "direction": {"vertical": []}, "firstPosition": 2, "points": []})",
       "invalid type: sequence, expected unit"},
      {R"(["edge-pair", "any", 1.5])",
       "invalid length 3, expected struct variant Geometry::EdgePair with 4 elements"},
      {R"(["edge-pair", "any", 1.5, null, [[1, 2]]])", "",
       {EdgePair{model::AutoMeasurementDirection::Any, 1.5, std::nullopt, {{1.0, 2.0}}}}},
  };
  // Each row goes through four readers, borrowed and owned values and slice and file texts, and
  // all of them must agree on the record or on the message.
  for (const Row& row : rows) {
    auto values = read_value_forms<Geometry>(row.text);
    auto texts = read_text_forms<Geometry>(row.text);
    if (row.message.empty()) {
      // ASSERT rather than EXPECT, since the next line dereferences the result.
      ASSERT_TRUE(values.borrowed) << row.text << ": " << values.borrowed.error().display();
      EXPECT_EQ(*values.borrowed, row.expected) << row.text;
      ASSERT_TRUE(values.owned) << row.text;
      EXPECT_EQ(*values.owned, row.expected) << row.text;
      ASSERT_TRUE(texts.slice) << row.text << ": " << texts.slice.error().display();
      EXPECT_EQ(*texts.slice, row.expected) << row.text;
      ASSERT_TRUE(texts.file) << row.text;
      EXPECT_EQ(*texts.file, row.expected) << row.text;
    } else {
      // A parsed value has no text position, so the whole error is compared with one built from
      // the message alone. The text forms below carry a position, and their message is compared by
      // itself.
      EXPECT_EQ(values.borrowed.error(), json::ReadError{row.message}) << row.text;
      EXPECT_EQ(values.owned.error(), json::ReadError{row.message}) << row.text;
      ASSERT_FALSE(texts.slice) << row.text;
      EXPECT_EQ(texts.slice.error().message, row.message) << row.text;
      EXPECT_TRUE(texts.slice.error().has_position()) << row.text;
      ASSERT_FALSE(texts.file) << row.text;
      EXPECT_EQ(texts.file.error().message, row.message) << row.text;
    }
  }
}

TEST(TaggedReaders, RepeatedTagOrMemberIsRefusedOnlyInText) {
  const std::string repeated_tag = R"({"type": "none", "type": "none"})";
  EXPECT_EQ(from_json_slice<Geometry>(repeated_tag).error().message, "duplicate field `type`");
  // Parsing into a value keeps one of the repeated members, so the record reader meets a single
  // tag and has nothing to refuse.
  EXPECT_TRUE(from_borrowed_value<Geometry>(*json::parse(repeated_tag)));
  // A repeated tag is refused just after its name, as a repeated record member is.
  struct PositionRow {
    std::string text;
    std::uint64_t column;
  };
  // Columns count from 1 and name the closing quote of the second `type`. In the first row the
  // brace is column 1, the first name ends at 7, "rectangle" fills 9 to 19, the comma is 20 and
  // the second name fills 21 to 26. The second row puts a space before the colon to show that the
  // position is taken before that space is passed.
  const PositionRow rows[] = {
      {R"({"type":"rectangle","type":"none"})", 26},
      {R"({"type": "none" , "type" : "none"})", 24},
      {R"({"left":1,"type":"rectangle","type":"rectangle"})", 35},
  };
  for (const PositionRow& row : rows) {
    auto texts = read_text_forms<Geometry>(row.text);
    const json::ReadError expected{"duplicate field `type`", 1, row.column};
    ASSERT_FALSE(texts.slice) << row.text;
    EXPECT_EQ(texts.slice.error(), expected) << row.text;
    ASSERT_FALSE(texts.file) << row.text;
    EXPECT_EQ(texts.file.error(), expected) << row.text;
  }
  const std::string repeated_member =
      R"({"type": "rectangle", "left": 1, "left": 1, "top": 2, "right": 3, "bottom": 4})";
  EXPECT_EQ(from_json_slice<Geometry>(repeated_member).error().message, "duplicate field `left`");
  EXPECT_TRUE(from_borrowed_value<Geometry>(*json::parse(repeated_member)));
}

TEST(TaggedReaders, VariantRefusalTakesThePositionAfterTheTaggedObject) {
  // The variant is read once the whole object was taken in.
  const std::string text = R"({"id": "a", "geometry": {"type": "rectangle", "left": 1}, "x": 1})";
  // Column 56 is the brace that closes the geometry object, although `top` is missed only when the
  // held content is read as a Box. The trailing `x` member shows that the position isn't the end
  // of the text.
  EXPECT_EQ(from_json_slice<Holder>(text).error(), (json::ReadError{"missing field `top`", 1, 56}));
  auto texts = read_text_forms<Holder>(text);
  // The file form names the column after the brace, 57, where the slice form names the brace
  // itself. Expectations on positions can't be shared between the two here.
  EXPECT_EQ(texts.file.error(), (json::ReadError{"missing field `top`", 1, 57}));
  // A refusal met while the content is taken in keeps its own position.
  EXPECT_EQ(from_json_slice<Holder>(R"({"id": "a", "geometry": {"type": "x"}})").error(),
            (json::ReadError{std::string("unknown variant `x`, expected ") + kTags, 1, 36}));
}

TEST(TaggedWriters, TagFirstThenTheVariantMembers) {
  // `first_edge` is empty, so the expected text goes straight from `firstPosition` to `points`,
  // with no null between them.
  Geometry g{EdgePair{model::AutoMeasurementDirection::Any, 1.0, std::nullopt, {{1.0, 2.0}}}};
  EXPECT_EQ(to_json(g), R"({"type":"edge-pair","direction":"any","firstPosition":1.0,"points":[{"x":1.0,"y":2.0}]})");
  // A copy, so that the loop at the end covers an edge pair both without and with its first edge.
  Geometry with_edge = g;
  std::get<EdgePair>(with_edge.value).first_edge = EdgePoint{3.0, 4.0};
  EXPECT_NE(to_json(with_edge).find(R"("firstEdge":{"x":3.0,"y":4.0})"), std::string::npos);
  EXPECT_EQ(to_json(Geometry{None{}}), R"({"type":"none"})");
  EXPECT_EQ(*to_json_pretty(Geometry{Box{1, 2, 3, 4}}),
            "{\n  \"type\": \"rectangle\",\n  \"left\": 1,\n  \"top\": 2,\n  \"right\": 3,\n  \"bottom\": 4\n}");
  Geometry polygon{Polygon{{{1, 2}}}};
  // The text made from the value tree has `points` before `type`, unlike the direct writer, which
  // puts the tag first.
  EXPECT_EQ(json::to_compact_text(to_value(polygon)), R"({"points":[{"x":1,"y":2}],"type":"polygon"})");
  // Every variant must come back equal from compact text, pretty text and an owned value. As the
  // value tree doesn't keep the tag in front, the last of these also depends on the reader finding
  // the tag at a later place.
  for (const Geometry& each : {g, with_edge, Geometry{None{}}, Geometry{Box{1, 2, 3, 4}}, polygon}) {
    EXPECT_EQ(*from_json_slice<Geometry>(to_json(each)), each);
    EXPECT_EQ(*from_json_slice<Geometry>(*to_json_pretty(each)), each);
    EXPECT_EQ(*from_owned_value<Geometry>(to_value(each)), each);
  }
}

}  // namespace
}  // namespace kestrum::records
