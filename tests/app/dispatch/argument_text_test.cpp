// Arguments read straight from the body text against the same body parsed and decoded from
// the payload: whenever the text read gives values, the payload path gives the same values;
// where the two would differ (repeated keys, text the parser refuses) the text read gives none.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>

#include "app/dispatch/command_arguments.hpp"
#include "app/dispatch/command_row.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "records/auto_measurement_requests.hpp"
#include "support/seeded_json_edits.hpp"

namespace kestrum::app::argument_text_test {

// One member of each kind a record can hold here: a plain string, a json::Value that takes
// whatever JSON stands there, and an optional number. Rows below use extra to nest arrays deep
// inside an argument, and unlisted keys such as "big" or "deep" to test members the record does
// not know.
struct Note {
  std::string text;
  json::Value extra;
  std::optional<std::uint32_t> count;
};

}  // namespace kestrum::app::argument_text_test

namespace kestrum::records {

// A specialization has to stand in the namespace of its primary template and be declared before
// anything makes the compiler instantiate it, so the test namespace is closed for it and reopened
// before kArguments names Note.
template <>
struct Describe<app::argument_text_test::Note> {
  using T = app::argument_text_test::Note;
  static constexpr std::string_view name = "Note";
  // Only count may be left out: bodies below give a note of just text and extra and still expect
  // it to read.
  static constexpr auto members =
      std::tuple{required("text", &T::text), required("extra", &T::extra), none_able("count", &T::count)};
};

}  // namespace kestrum::records

namespace kestrum::app::argument_text_test {
namespace {

// The order here is the order of the Values tuple and of decoding. flag is therefore std::get<1>,
// and a blank body, which lacks both request and flag, is answered with request as the missing
// key.
constexpr auto kArguments =
    arguments(argument<model::AutoMeasurementRunRequest>("request"), argument<bool>("flag"),
              optional_argument<Note>("note"), optional_argument<std::string>("label"));
using Values = decltype(kArguments)::Values;

template <typename X>
json::Value as_value(const X& x) {
  // The tests are made at compile time because the branches not taken would not compile for X. An
  // optional is unwrapped and sent through again, so optional<std::string> ends in the first
  // branch and optional<Note> in to_value; an empty one becomes a default Value.
  if constexpr (std::is_same_v<X, bool> || std::is_same_v<X, std::string>) {
    return json::Value(x);
  } else if constexpr (requires { x.has_value(); *x; }) {
    return x ? as_value(*x) : json::Value();
  } else {
    return records::to_value(x);
  }
}

std::string text_of(const Values& values) {
  // The tuple is spread into one JSON array in argument order, [request, flag, note, label], so
  // two sets of values compare as two strings and a mismatch prints readably, with no operator==
  // needed on the records.
  return json::to_compact_text(std::apply([](const auto&... v) { return json::Value(json::Array{as_value(v)...}); }, values));
}

// The values as the payload path reads them, or none when it refuses the body.
std::optional<Values> through_payload(std::string_view body) {
  // Parsing and decoding can each refuse the body, and both refusals become the same empty result.
  // The wording of a refusal is lost here; the test of read_call_arguments checks it.
  auto payload = json::parse(body);
  if (!payload) return std::nullopt;
  auto values = decode_arguments(kArguments, "test_command", *payload);
  if (!values) return std::nullopt;
  return std::move(*values);
}

// Whatever the text read gives, the payload path gives equal.
void expect_agreement(std::string_view body) {
  auto text = read_arguments_text(kArguments, body);
  // The check runs one way only. A body the text read declines passes without a look at the
  // payload path, so callers must show separately that enough bodies do read.
  if (!text) return;
  auto tree = through_payload(body);
  // A failed ASSERT leaves only this helper, not the calling test, but it does keep the next line
  // from dereferencing an empty optional.
  ASSERT_TRUE(tree) << "read from the text but refused through the payload: " << body;
  EXPECT_EQ(text_of(*text), text_of(*tree)) << body;
}

// The request is written by the records' own writer, so it decodes again. The time needs more than
// 32 bits and the second tool's id holds a character outside ASCII, which puts both through each
// path.
std::string request_text() {
  model::AutoMeasurementRunRequest request;
  request.run_id = "run-7";
  request.created_at_ms = 1700000000123;
  request.tools.resize(2);
  request.tools[0].id = "tool-a";
  request.tools[1].id = "tool-\u00e9";
  return records::to_json(request);
}

TEST(ArgumentText, ReadsPlainBodiesAndGivesNoneWhereThePayloadPathWouldDiffer) {
  const std::string request = request_text();
  // These are 130 nested arrays. As a member of the body they reach level 131, and inside note
  // level 132, and both are refused; the row that reads has 125 arrays inside note inside the
  // body, 127 levels.
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  struct Case {
    std::string name;
    std::string body;
    bool read_from_text;
    bool read_through_payload;
  };
  // Three patterns occur: both paths read, neither reads, or only the payload path reads, which is
  // the case for the three rows with a repeated key. A row with true, false would contradict the
  // rule under test. The raw literals pass backslashes on unchanged, so "\x" arrives as an escape
  // JSON does not have, and 1e400 is beyond the largest double, about 1.8e308.
  const Case cases[] = {
      {"all arguments", R"({"request":)" + request + R"(,"flag":true,"note":{"text":"n","extra":{"b":1,"a":[2.5,-3]},"count":4},"label":"x"})", true, true},
      {"optionals absent, blanks around", " \n{\"flag\":false,\t\"request\":" + request + "}\r\n", true, true},
      {"optionals null", R"({"request":)" + request + R"(,"flag":true,"note":null,"label":null})", true, true},
      {"members no argument names", R"({"zzz":[1,{"q":null}],"request":)" + request + R"(,"flag":true,"other":"é"})", true, true},
      {"nesting up to the limit in an argument", R"({"request":)" + request + R"(,"flag":true,"note":{"text":"n","extra":)" + std::string(125, '[') + std::string(125, ']') + "}}", true, true},
      {"an argument given twice", R"({"flag":true,"request":)" + request + R"(,"flag":false})", false, true},
      {"an optional given twice", R"({"label":"a","request":)" + request + R"(,"flag":true,"label":"b"})", false, true},
      {"a member of a record given twice", R"({"request":)" + request + R"(,"flag":true,"note":{"text":"a","text":"b","extra":0}})", false, true},
      {"a value too deep where no argument reads it", R"({"request":)" + request + R"(,"flag":true,"deep":)" + deep + "}", false, false},
      {"a value too deep in a record's unknown member", R"({"request":)" + request + R"(,"flag":true,"note":{"text":"n","extra":0,"deep":)" + deep + "}}", false, false},
      {"a number out of range where no argument reads it", R"({"request":)" + request + R"(,"flag":true,"big":1e400})", false, false},
      {"a number out of range in a record's unknown member", R"({"request":)" + request + R"(,"flag":true,"note":{"text":"n","extra":0,"big":-1e999}})", false, false},
      {"a broken string where no argument reads it", R"({"request":)" + request + R"(,"flag":true,"s":"\x"})", false, false},
      {"text after the object", R"({"request":)" + request + R"(,"flag":true} x)", false, false},
      {"a required argument missing", R"({"request":)" + request + "}", false, false},
      {"an argument of the wrong type", R"({"request":)" + request + R"(,"flag":"yes"})", false, false},
      {"not an object", "[1,2]", false, false},
      {"empty", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = read_arguments_text(kArguments, c.body);
    EXPECT_EQ(text.has_value(), c.read_from_text);
    EXPECT_EQ(through_payload(c.body).has_value(), c.read_through_payload);
    // The two checks above compare only whether values came back; this one compares the values
    // themselves where both paths gave some.
    expect_agreement(c.body);
  }
}

TEST(ArgumentText, TheCallsArgumentsFallBackToThePayloadsWordingOfEveryRefusal) {
  const std::string request = request_text();
  struct Case {
    std::string body;
    std::string answer;
  };
  // Answers are compared as prefixes. The first stops before the column number, which is left
  // open, while the others include the closing quote and so fix the whole message. A body of
  // blanks is answered as a missing request, not as a parse error.
  const Case cases[] = {
      {R"({"request":)" + request + R"(,"flag":true,"big":1e400})",
       R"("invalid request body for command `test_command`: number out of range at line 1 column )"},
      {R"({"request":)" + request + R"(,"flag":"yes"})",
       R"("invalid args `flag` for command `test_command`: invalid type: string \"yes\", expected a boolean")"},
      {R"({"request":)" + request + "}",
       R"("invalid args `flag` for command `test_command`: command test_command missing required key flag")"},
      {"  ", R"("invalid args `request` for command `test_command`: command test_command missing required key request")"},
  };
  for (const Case& c : cases) {
    auto values = read_call_arguments(kArguments, "test_command", c.body);
    ASSERT_FALSE(values) << c.body;
    EXPECT_EQ(values.error().kind, CommandAnswer::Kind::error);
    EXPECT_TRUE(values.error().body.starts_with(c.answer)) << values.error().body;
  }
  // A repeated argument is read as the payload reads it: the later one.
  auto later = read_call_arguments(kArguments, "test_command", R"({"flag":true,"request":)" + request + R"(,"flag":false})");
  ASSERT_TRUE(later);
  // flag is true first and false last, so false shows that the later one won.
  EXPECT_FALSE(std::get<1>(*later));
}

// Seeded edits of a valid body (bytes replaced, dropped, doubled; members repeated): the text
// read never gives values the payload path would not give equal.
TEST(ArgumentText, EditedBodiesNeverReadOtherwiseThanThroughThePayload) {
  const std::string base = R"({"request":)" + request_text() +
                           R"(,"flag":true,"note":{"text":"n","extra":{"k":[1,2.5e3,"s"]},"count":4},"label":"x"})";
  // The text is whole members with a closing comma, so it stays valid JSON when put in front of
  // another member. Its names repeat both an argument (flag) and members of note (text, count).
  const std::string members[] = {R"("text":"t","flag":false,"count":1,)"};
  // The seed is fixed, so the generator yields the same numbers in each run.
  std::mt19937 random(20261219);
  int read = 0;
  constexpr int kBodies = 4000;
  for (int n = 0; n < kBodies; ++n) {
    const std::string body = test_support::edit_json_text(base, random, members);
    expect_agreement(body);
    if (read_arguments_text(kArguments, body)) ++read;
  }
  // Enough of the edits leave a body that reads for the agreement to mean something.
  EXPECT_GT(read, kBodies / 20);
  // With the bound above, more than 200 and fewer than 4000 of the bodies must read: none reading
  // would let each agreement check pass unused, and all reading would mean no edit ever spoiled a
  // body.
  EXPECT_LT(read, kBodies);
}

}  // namespace
}  // namespace kestrum::app::argument_text_test
