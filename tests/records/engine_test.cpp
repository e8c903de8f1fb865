// The record engine on records that use every member class and kind: none-able and
// defaulted members in both layouts, lists, signed integers, the worked writer example in
// every form, non-finite floats, round trips and command argument decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/record_forms.hpp"
#include "records/basic.hpp"
#include "records/command_args.hpp"
#include "records/describe.hpp"

namespace kestrum::records::engine_test {

// The worked example initialises this type by position, so reordering the members changes what its
// values mean.
struct Calibration {
  model::ImagePoint point1;
  model::ImagePoint point2;
  double millimeters_per_pixel = 0.0;
  double real_distance_millimeters = 0.0;
  double pixel_distance = 0.0;
  model::Size frame_size;
  std::uint64_t created_at_ms = 0;
  friend bool operator==(const Calibration&, const Calibration&) = default;
};

// The member initialisers are not the reader's defaults. A plain Request has an empty
// source_format, while one read from JSON without that member gets "MJPEG" from the description
// below.
struct Request {
  std::string name;
  std::optional<std::uint64_t> count;
  bool recover_only = false;
  std::string source_format;
  std::optional<model::Size> size;
  friend bool operator==(const Request&, const Request&) = default;
};

// A defaulted member standing before a required one.
struct Draft {
  std::string name;
  bool has_auto = false;
  std::string notes;
};

// Each member brings in a kind that the engine must handle: a signed and a narrow unsigned
// integer, lists of numbers and of records, optionals, enumerations and a free-form JSON value.
struct Everything {
  std::int32_t offset = 0;
  std::uint8_t threshold = 0;
  std::vector<double> values;
  std::vector<model::Roi> rois;
  std::optional<double> target;
  std::optional<Calibration> calibration;
  model::RecipeMode mode = model::RecipeMode::Draft;
  std::optional<model::AutoMeasurementToleranceMode> tolerance_mode;
  std::optional<model::Size> left_out;
  json::Value extra;
  friend bool operator==(const Everything&, const Everything&) = default;
};

// A member with a JSON form of its own: a colour written as "#rrggbb".
struct Colour {
  // Keep this within 0xffffff, since the text form has room for six hex digits.
  std::uint32_t rgb = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct Swatch {
  std::string name;
  Colour colour;
  friend bool operator==(const Swatch&, const Swatch&) = default;
};

}  // namespace kestrum::records::engine_test

namespace kestrum::records {

// The specialisation has to be declared before anything instantiates the codec for this type. Both
// readers fetch a string first and then share from_text, so the text and value forms accept the
// same colours.
template <>
struct Codec<engine_test::Colour> {
  static constexpr bool kCustom = true;
  // The length and the leading '#' are checked before the digits are converted. For example,
  // "#3366ff" has seven characters and gives 0x3366ff, while "red" has three and is refused. The
  // error made here carries no position, because this function sees only the decoded string.
  static std::expected<void, ReadError> from_text(std::string_view text, engine_test::Colour& out) {
    if (text.size() != 7 || text[0] != '#') {
      return std::unexpected(json::invalid_value(json::describe_string(text), "a colour"));
    }
    out.rgb = static_cast<std::uint32_t>(std::stoul(std::string(text.substr(1)), nullptr, 16));
    return {};
  }
  template <class Input>
  static std::expected<void, ReadError> read_text(json::TextReader<Input>& r, engine_test::Colour& out) {
    std::string text;
    // The namespace qualifier is required. Inside this struct the plain name read_text finds the
    // member being defined, which takes a colour and not a string.
    if (auto e = records::read_text(r, text); !e) return e;
    // The reader adds its current line and column to the error, which from_text cannot know.
    if (auto e = from_text(text, out); !e) return std::unexpected(r.fix(e.error()));
    return {};
  }
  // One body serves every value mode by passing M on to the string reader. Errors are returned as
  // they are, since a parsed value has no text position to add.
  template <ValueMode M>
  static std::expected<void, ReadError> read_value(ValueRef<M> v, engine_test::Colour& out) {
    std::string text;
    if (auto e = records::read_value<M>(v, text); !e) return e;
    return from_text(text, out);
  }
  static std::string text_of(const engine_test::Colour& c) {
    // Eight bytes hold '#', six digits and the terminating zero. The zero padding matters: 0xff
    // becomes "#0000ff", which keeps the seven characters that from_text requires.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", c.rgb);
    return buf;
  }
  template <class W>
  static void write(W& w, const engine_test::Colour& c, std::string_view) {
    // The unnamed last parameter goes unused, because a colour is written as a string and has no
    // value to refuse.
    w.write_string(text_of(c));
  }
  static json::Value to_value(const engine_test::Colour& c) { return json::Value(text_of(c)); }
};

template <>
struct Describe<engine_test::Swatch> {
  using T = engine_test::Swatch;
  static constexpr std::string_view name = "Swatch";
  static constexpr auto members =
      std::tuple{required("name", &T::name), required("colour", &T::colour)};
};

// The tuple order is the order in which the text writers emit members, and it also gives each
// member its place in the array layout. Moving an entry therefore changes the JSON form.
template <>
struct Describe<engine_test::Calibration> {
  using T = engine_test::Calibration;
  static constexpr std::string_view name = "CalibrationInfo";
  static constexpr auto members = std::tuple{
      required("point1", &T::point1),
      required("point2", &T::point2),
      required("millimetersPerPixel", &T::millimeters_per_pixel),
      required("realDistanceMillimeters", &T::real_distance_millimeters),
      required("pixelDistance", &T::pixel_distance),
      required("frameSize", &T::frame_size),
      required("createdAtMs", &T::created_at_ms)};
};

template <>
struct Describe<engine_test::Request> {
  using T = engine_test::Request;
  // This name is what readers put in their messages, such as "expected struct CameraRequest with 5
  // elements". It need not match the C++ type.
  static constexpr std::string_view name = "CameraRequest";
  // The member classes differ in what may be left out. A none-able member may be absent from an
  // object or null, but an array must still reach it. A defaulted member may be absent in both
  // layouts but refuses null. A none-able defaulted member accepts absence in both layouts and
  // null as well.
  static constexpr auto members = std::tuple{
      required("name", &T::name), none_able("count", &T::count),
      defaulted("recoverOnly", &T::recover_only),
      defaulted("sourceFormat", &T::source_format, "MJPEG"),
      none_able_defaulted("size", &T::size)};
};

template <>
struct Describe<engine_test::Draft> {
  using T = engine_test::Draft;
  static constexpr std::string_view name = "ProjectDraft";
  static constexpr auto members = std::tuple{
      required("name", &T::name), defaulted("hasAutoMeasurement", &T::has_auto),
      required("notes", &T::notes)};
};

template <>
struct Describe<engine_test::Everything> {
  using T = engine_test::Everything;
  static constexpr std::string_view name = "Everything";
  // The absent optionals are not all written alike: target, calibration and toleranceMode appear
  // as null, while leftOut is dropped from the output altogether.
  static constexpr auto members = std::tuple{
      required("offset", &T::offset),
      required("threshold", &T::threshold),
      required("values", &T::values),
      required("rois", &T::rois),
      none_able("target", &T::target),
      none_able("calibration", &T::calibration),
      required("mode", &T::mode),
      none_able("toleranceMode", &T::tolerance_mode),
      none_able_defaulted("leftOut", &T::left_out).omit_when_absent(),
      defaulted("extra", &T::extra)};
};

namespace {

using engine_test::Calibration;
using engine_test::Draft;
using engine_test::Everything;
using engine_test::Request;
using testing::read_text_forms;
using testing::read_value_forms;

// The numbers agree with each other: the points lie 300 - 100 = 200 pixels apart on one row, and
// 10 mm over 200 pixels is 0.05 mm per pixel. Every float is finite, so the strict pretty writers
// accept the record unless a test changes it.
Calibration worked_calibration() {
  return Calibration{{100, 200}, {300, 200}, 0.05, 10.0, 200.0, {1280, 720}, 1000};
}

TEST(RecordWriters, WorkedCalibrationExampleInEveryForm) {
  const Calibration c = worked_calibration();
  // Whole floats keep their fraction, as in 10.0 and 200.0, while integer members such as
  // createdAtMs have none. The kind of number therefore survives in the text.
  EXPECT_EQ(to_json(c),
            R"({"point1":{"x":100,"y":200},"point2":{"x":300,"y":200},"millimetersPerPixel":0.05,)"
            R"("realDistanceMillimeters":10.0,"pixelDistance":200.0,"frameSize":{"width":1280,)"
            R"("height":720},"createdAtMs":1000})");
  // The pretty form indents by two spaces per level, puts one space after the colon and ends
  // without a newline.
  const std::string pretty =
      "{\n"
      "  \"point1\": {\n"
      "    \"x\": 100,\n"
      "    \"y\": 200\n"
      "  },\n"
      "  \"point2\": {\n"
      "    \"x\": 300,\n"
      "    \"y\": 200\n"
      "  },\n"
      "  \"millimetersPerPixel\": 0.05,\n"
      "  \"realDistanceMillimeters\": 10.0,\n"
      "  \"pixelDistance\": 200.0,\n"
      "  \"frameSize\": {\n"
      "    \"width\": 1280,\n"
      "    \"height\": 720\n"
      "  },\n"
      "  \"createdAtMs\": 1000\n"
      "}";
  // The pretty writer returns a result that must be unwrapped, because it can refuse a record. The
  // compact writer above returns the text directly.
  EXPECT_EQ(*to_json_pretty(c), pretty);

  std::FILE* f = std::tmpfile();
  {
    // The output writes to the descriptor and bypasses the stdio stream. It has to be flushed
    // before the stream reads the file back, or buffered bytes would be missing.
    json::FileOutput out(fileno(f));
    json::PrettyFileWriter w(out);
    ASSERT_TRUE(write_json_pretty_file(c, w));
    ASSERT_TRUE(out.flush());
  }
  // The stream and the descriptor share one file offset, which stands at the end after writing, so
  // reading has to start with a rewind.
  std::rewind(f);
  // The buffer is one byte longer than the expected text. A stray extra byte, such as a final
  // newline, would then be read too and make the comparison fail instead of being cut off.
  std::string from_file(pretty.size() + 1, '\0');
  from_file.resize(std::fread(from_file.data(), 1, from_file.size(), f));
  std::fclose(f);
  EXPECT_EQ(from_file, pretty);

  // The value form orders its keys by name and not by declaration: createdAtMs is declared last
  // but comes first here.
  json::Value v = to_value(c);
  std::string keys;
  for (const auto& m : v.as_object()) keys += m.key + " ";
  EXPECT_EQ(keys, "createdAtMs frameSize millimetersPerPixel pixelDistance point1 point2 "
                  "realDistanceMillimeters ");
  // The value keeps the number kinds apart: 1000 stays an unsigned integer, and 10.0 stays a float
  // although it is whole.
  EXPECT_TRUE(v.as_object().find("createdAtMs")->is_unsigned());
  EXPECT_TRUE(v.as_object().find("realDistanceMillimeters")->is_float());
}

// The compact and value forms turn a non-finite float into null. The pretty forms refuse it by
// default and name the member, since a null in a required float member could not be read back.
TEST(RecordWriters, NonFiniteFloats) {
  Calibration c = worked_calibration();
  c.pixel_distance = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(to_json(c).find(R"("pixelDistance":null)"), std::string::npos);
  EXPECT_TRUE(to_value(c).as_object().find("pixelDistance")->is_null());

  // The existing content shows that the refusal comes before any output. pixelDistance is the
  // fifth member, so a writer that found the NaN only on reaching it would already have appended
  // the first four.
  std::string buffer = "kept";
  json::BufferOutput out(buffer);
  json::PrettyWriter w(out);
  auto refused = write_json_pretty(c, w);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "non-finite number in member `pixelDistance`");
  EXPECT_EQ(buffer, "kept");

  // The file writer keeps the same rule. Its objects go out of scope before the size is checked,
  // so anything written as late as their destruction would still be noticed.
  std::FILE* f = std::tmpfile();
  {
    json::FileOutput file(fileno(f));
    json::PrettyFileWriter fw(file);
    EXPECT_EQ(write_json_pretty_file(c, fw).error().message,
              "non-finite number in member `pixelDistance`");
  }
  EXPECT_EQ(std::ftell(f), 0);
  // The stream's position does not give the file's length, so the test seeks to the end. An offset
  // of 0 there means that the file is empty.
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);

  Everything e;
  e.values = {1.0, std::numeric_limits<double>::infinity()};
  // For a list, the message names the member and not the index of the bad element.
  EXPECT_EQ(to_json_pretty(e).error().message, "non-finite number in member `values`");
  // The list is made finite again so that target is the one non-finite number left.
  e.values = {1.0};
  e.target = std::numeric_limits<double>::infinity();  // optional: written null, reads as none
  auto pretty = to_json_pretty(e);
  ASSERT_TRUE(pretty);
  EXPECT_NE(pretty->find("\"target\": null"), std::string::npos);
}

// Files never read back (report documents) take the writer's convention instead: null.
TEST(RecordWriters, PrettyFormsMayWriteNonFiniteFloatsAsNull) {
  Calibration c = worked_calibration();
  c.pixel_distance = std::numeric_limits<double>::infinity();
  auto pretty = to_json_pretty(c, NonFiniteFloats::write_null);
  ASSERT_TRUE(pretty) << pretty.error().message;
  EXPECT_NE(pretty->find("\"pixelDistance\": null"), std::string::npos);
  Calibration finite = worked_calibration();
  // The option affects non-finite numbers alone: a finite record gives the same text with and
  // without it.
  EXPECT_EQ(*to_json_pretty(finite, NonFiniteFloats::write_null), *to_json_pretty(finite));
  Everything e;
  e.values = {std::numeric_limits<double>::quiet_NaN(), 2.5};
  auto list = to_json_pretty(e, NonFiniteFloats::write_null);
  ASSERT_TRUE(list);
  // The comma and line break after null show that it was written as a list element with another
  // one, 2.5, following it.
  EXPECT_NE(list->find("null,\n"), std::string::npos);
}

// Each text goes through four readers: borrowed value, owned value, slice and file. They must
// agree on the record or on the message. In the array rows, ["a"] stops before count, which has no
// default and is refused, while ["a", null] supplies it and the remaining three members take their
// defaults.
TEST(RecordReaders, NoneAbleAndDefaultedMembers) {
  struct Row {
    const char* text;
    const char* message;  // nullptr: reads `expected`
    // Refused rows leave this as {}, and it is not compared for them.
    Request expected;
  } rows[] = {
      {R"({"name": "a"})", nullptr, {"a", std::nullopt, false, "MJPEG", std::nullopt}},
      {R"({"name": "a", "count": null, "size": null})", nullptr,
       {"a", std::nullopt, false, "MJPEG", std::nullopt}},
      {R"({"name": "a", "count": 3, "recoverOnly": true, "sourceFormat": "YUYV", "size": [1, 2]})",
       nullptr, {"a", 3, true, "YUYV", model::Size{1, 2}}},
      {R"({"name": "a", "recoverOnly": null})",
       "invalid type: null, expected a boolean", {}},
      {R"({"name": "a", "sourceFormat": null})", "invalid type: null, expected a string", {}},
      {R"(["a"])", "invalid length 1, expected struct CameraRequest with 5 elements", {}},
      {R"(["a", null])", nullptr, {"a", std::nullopt, false, "MJPEG", std::nullopt}},
      {R"(["a", 7, true, "X"])", nullptr, {"a", 7, true, "X", std::nullopt}},
      {R"({"count": 1})", "missing field `name`", {}},
  };
  for (const auto& row : rows) {
    auto values = read_value_forms<Request>(row.text);
    auto texts = read_text_forms<Request>(row.text);
    if (row.message == nullptr) {
      // The assertions guard the dereferences that follow, since a failed result holds no record.
      ASSERT_TRUE(values.borrowed) << row.text << ": " << values.borrowed.error().display();
      EXPECT_EQ(*values.borrowed, row.expected) << row.text;
      ASSERT_TRUE(values.owned) << row.text;
      EXPECT_EQ(*values.owned, row.expected) << row.text;
      ASSERT_TRUE(texts.slice) << row.text << ": " << texts.slice.error().display();
      EXPECT_EQ(*texts.slice, row.expected) << row.text;
      ASSERT_TRUE(texts.file) << row.text;
      EXPECT_EQ(*texts.file, row.expected) << row.text;
    } else {
      EXPECT_EQ(values.borrowed.error().message, row.message) << row.text;
      EXPECT_EQ(values.owned.error().message, row.message) << row.text;
      EXPECT_EQ(texts.slice.error().message, row.message) << row.text;
      // Errors from text must also say where they occurred.
      EXPECT_TRUE(texts.slice.error().has_position()) << row.text;
      EXPECT_EQ(texts.file.error().message, row.message) << row.text;
    }
  }
}

TEST(RecordReaders, OptionalMemberInTextTakesOnlyTheLiteralNull) {
  // An n commits the reader to the literal null, so a cut or misspelt word is reported as such.
  // The text ends at column 25, the last byte of nul, and the wrong x stands at column 26.
  EXPECT_EQ(from_json_slice<Request>(R"({"name": "a", "size": nul)").error(),
            (json::ReadError{"EOF while parsing a value", 1, 25}));
  EXPECT_EQ(from_json_slice<Request>(R"({"name": "a", "size": nulx})").error(),
            (json::ReadError{"expected ident", 1, 26}));
  // Anything that does not start as null goes to the reader of the inner type, so the message
  // speaks of struct Size and not of an optional.
  EXPECT_EQ(from_json_slice<Request>(R"({"name": "a", "size": true})").error(),
            (json::ReadError{"invalid type: boolean `true`, expected struct Size", 1, 26}));
}

// The length in the message is the index of the first required member that is missing, not the
// size of the array. Here ["n"] has one element, the absent hasAutoMeasurement at index 1 takes
// its default, and notes at index 2 is reported as length 2.
TEST(RecordReaders, ArrayLayoutCountsPastDefaultedMembers) {
  EXPECT_EQ(from_borrowed_value<Draft>(*json::parse(R"(["n"])")).error().message,
            "invalid length 2, expected struct ProjectDraft with 3 elements");
  EXPECT_EQ(from_json_slice<Draft>(R"(["n"])").error().message,
            "invalid length 2, expected struct ProjectDraft with 3 elements");
}

// Numbers outside the i32 or u8 range are value errors, and the rows stand on both sides of the
// limits. Floats are type errors even when whole: 1.0 is refused, 1e2 counts as the float 100.0,
// and -0 is read as the float -0.0.
TEST(RecordReaders, NumberKindsAndRanges) {
  struct Row {
    // The numbers are held as text so that the parser sees their exact spelling. A numeric field
    // would lose the difference between 100 and 1e2.
    const char* offset;
    const char* threshold;
    const char* message;
  } rows[] = {
      {"-2147483648", "255", nullptr},
      {"2147483647", "0", nullptr},
      {"2147483648", "0", "invalid value: integer `2147483648`, expected i32"},
      {"-2147483649", "0", "invalid value: integer `-2147483649`, expected i32"},
      {"0", "256", "invalid value: integer `256`, expected u8"},
      {"0", "-1", "invalid value: integer `-1`, expected u8"},
      {"0", "1.0", "invalid type: floating point `1.0`, expected u8"},
      {"1e2", "0", "invalid type: floating point `100.0`, expected i32"},
      {"-0", "0", "invalid type: floating point `-0.0`, expected i32"},
  };
  for (const auto& row : rows) {
    // The optional and defaulted members are left out, which the object layout allows. The values
    // list mixes integers and floats, all of which a float list accepts.
    std::string text = std::string(R"({"offset": )") + row.offset + R"(, "threshold": )" +
                       row.threshold + R"(, "values": [1, 2.5, -3], "rois": [], "mode": "draft"})";
    auto values = read_value_forms<Everything>(text);
    auto texts = read_text_forms<Everything>(text);
    if (row.message == nullptr) {
      ASSERT_TRUE(values.borrowed) << text << ": " << values.borrowed.error().display();
      EXPECT_EQ(values.borrowed->values, (std::vector<double>{1.0, 2.5, -3.0}));
      ASSERT_TRUE(texts.slice) << text << ": " << texts.slice.error().display();
      // The text and value readers must produce the same record, not merely both succeed.
      EXPECT_EQ(*texts.slice, *values.borrowed);
    } else {
      EXPECT_EQ(values.borrowed.error().message, row.message) << text;
      EXPECT_EQ(texts.slice.error().message, row.message) << text;
      EXPECT_EQ(texts.file.error().message, row.message) << text;
    }
  }
}

// A list has no null form, and an object is not taken for a sequence. Reading stops at the first
// bad element: in [1, "2", null] the string is reported and the null is not reached.
TEST(RecordReaders, ListMembers) {
  struct Row {
    const char* values;
    const char* message;
  } rows[] = {
      {"[]", nullptr},
      {"{}", "invalid type: map, expected a sequence"},
      {"null", "invalid type: null, expected a sequence"},
      {"[1, null]", "invalid type: null, expected f64"},
      {"[1, \"2\", null]", "invalid type: string \"2\", expected f64"},
  };
  for (const auto& row : rows) {
    std::string text = std::string(R"({"offset": 0, "threshold": 0, "values": )") + row.values +
                       R"(, "rois": [], "mode": "draft"})";
    auto values = read_value_forms<Everything>(text);
    auto texts = read_text_forms<Everything>(text);
    if (row.message == nullptr) {
      EXPECT_TRUE(values.borrowed) << text;
      EXPECT_TRUE(texts.file) << text;
    } else {
      EXPECT_EQ(values.borrowed.error().message, row.message) << text;
      EXPECT_EQ(texts.slice.error().message, row.message) << text;
      EXPECT_EQ(texts.file.error().message, row.message) << text;
    }
  }
  // Column 14 is the closing bracket after the comma. The comma alone is no error until the reader
  // sees that no element follows it.
  EXPECT_EQ(from_json_slice<std::vector<model::Size>>("[[1,2],[3,4],]").error(),
            (json::ReadError{"trailing comma", 1, 14}));
  // The blank at column 7 is skipped, so the error points to the bracket at column 8, where a
  // comma or the end was due.
  EXPECT_EQ(from_json_slice<std::vector<model::Size>>("[[1,2] [3,4]]").error(),
            (json::ReadError{"expected `,` or `]`", 1, 8}));
  // Each element picks its own layout, here an array followed by an object. The error of an
  // element comes out unchanged, without its index.
  EXPECT_EQ(from_borrowed_value<std::vector<model::Size>>(*json::parse(R"([[1,2],{"width":1}])"))
                .error()
                .message,
            "missing field `height`");
}

// left_out stays unset so that the round trip also covers an omitted member. The floats must be
// finite: the pretty writer refuses others in required members, and a NaN would not equal itself
// after reading.
Everything full_record() {
  Everything e;
  e.offset = -12;
  e.threshold = 200;
  e.values = {1.5, -0.0, 1e16};
  e.rois = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  e.target = 0.0;
  e.calibration = worked_calibration();
  e.mode = model::RecipeMode::Mixed;
  e.tolerance_mode = model::AutoMeasurementToleranceMode::MinMax;
  // The free-form value mixes integers, a negative number, a float, an escaped newline, null and a
  // boolean, so its contents must survive as well.
  e.extra = *json::parse(R"({"z": [1, -2, 3.5, "s\n", null, true]})");
  return e;
}

TEST(RecordRoundTrip, WhatIsWrittenReadsBackEqual) {
  const Everything e = full_record();
  std::string compact = to_json(e);
  // An absent leftOut writes no key at all. A target of 0.0 is present and must be written, not
  // mistaken for none.
  EXPECT_EQ(compact.find("leftOut"), std::string::npos);
  EXPECT_NE(compact.find(R"("offset":-12)"), std::string::npos);
  EXPECT_NE(compact.find(R"("target":0.0)"), std::string::npos);
  auto from_compact = from_json_slice<Everything>(compact);
  ASSERT_TRUE(from_compact) << from_compact.error().display();
  EXPECT_EQ(*from_compact, e);
  auto pretty = to_json_pretty(e);
  ASSERT_TRUE(pretty);
  auto from_pretty = from_json_slice<Everything>(*pretty);
  ASSERT_TRUE(from_pretty) << from_pretty.error().display();
  EXPECT_EQ(*from_pretty, e);
  auto from_value = from_owned_value<Everything>(to_value(e));
  ASSERT_TRUE(from_value) << from_value.error().display();
  EXPECT_EQ(*from_value, e);
  // Comparing the values again checks the other direction, from value to record and back to value.
  EXPECT_EQ(to_value(*from_value), to_value(e));

  // The same record with the optional size set covers the case where the key does appear.
  Everything with_size = e;
  with_size.left_out = model::Size{3, 4};
  EXPECT_NE(to_json(with_size).find(R"("leftOut":{"width":3,"height":4})"), std::string::npos);
  EXPECT_EQ(*from_json_slice<Everything>(to_json(with_size)), with_size);
}

TEST(RecordValues, EqualityFollowsTheRecord) {
  Everything a = full_record();
  Everything b = a;
  EXPECT_EQ(to_value(a), to_value(b));
  // A change deep inside a list of records must show up in the converted value.
  b.rois[1].x = 50;
  EXPECT_NE(to_value(a), to_value(b));
  // 0.0 against -0.0, and two not-finite values, give equal values.
  Everything c = a;
  // The two zeros compare equal as floats, so the values do too, although their texts differ in
  // sign.
  c.target = -0.0;
  EXPECT_EQ(to_value(a), to_value(c));
  Everything d = a;
  Everything f = a;
  // NaN and infinity both become null in the value form, so the two values are equal even though
  // the numbers are not.
  d.target = std::numeric_limits<double>::quiet_NaN();
  f.target = std::numeric_limits<double>::infinity();
  EXPECT_EQ(to_value(d), to_value(f));
}

TEST(RecordCodecs, AMemberWithItsOwnForm) {
  engine_test::Swatch swatch{"sky", {0x3366ff}};
  EXPECT_EQ(to_json(swatch), R"({"name":"sky","colour":"#3366ff"})");
  EXPECT_EQ(*from_json_slice<engine_test::Swatch>(to_json(swatch)), swatch);
  EXPECT_EQ(*from_owned_value<engine_test::Swatch>(to_value(swatch)), swatch);
  // The colour's own message passes through the record reader unchanged. Column 29 is the closing
  // quote of "red", because the string is read in full before it is judged.
  EXPECT_EQ(from_json_slice<engine_test::Swatch>(R"({"name": "a", "colour": "red"})").error(),
            (json::ReadError{"invalid value: string \"red\", expected a colour", 1, 29}));
}

TEST(CommandArguments, InvalidArgumentTexts) {
  // The arguments hold one complete entry, roi, and one incomplete one, request, which lacks
  // height. currentFrameSize is left out on purpose for the missing key case.
  auto args = *json::parse(R"({"request": {"width": 1}, "roi": [1, 2, 3, 4]})");
  EXPECT_EQ(decode_argument<model::Roi>("evaluate_roi", "roi", args).value(),
            (model::Roi{1, 2, 3, 4}));
  // The message puts the argument and the command in front of the reader's own text, so a caller
  // can tell which argument failed.
  EXPECT_EQ(decode_argument<model::Size>("get_calibration_quality", "request", args).error().message,
            "invalid args `request` for command `get_calibration_quality`: missing field `height`");
  // A key that is absent altogether gets its own wording, which names the command a second time.
  EXPECT_EQ(decode_argument<model::Size>("run_auto_measurement", "currentFrameSize", args).error().message,
            "invalid args `currentFrameSize` for command `run_auto_measurement`: command "
            "run_auto_measurement missing required key currentFrameSize");
  // An error from text carries a position, which is appended as line and column. The errors from
  // values above have none, and their messages end without it.
  EXPECT_EQ(invalid_args_message("request", "c", json::ReadError{"expected value", 1, 2}),
            "invalid args `request` for command `c`: expected value at line 1 column 2");
}

}  // namespace
}  // namespace kestrum::records
