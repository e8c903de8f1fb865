// The parser: value kinds, repeated keys, every syntax text with its position in both text
// sources, the nesting limit and UTF-8 checking.
#include "json/parse.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

#include "json/text_reader.hpp"
#include "json/write.hpp"
#include "text_source.hpp"

namespace kestrum::json {
namespace {

// Checks the parser on text in memory and on the same text read through a descriptor, and drives
// the underlying reader directly where values are skipped. This helper provides the file side: it
// stores the text in a temporary file that has to live until the parse is done. Error tests
// compare message, line and column together, and a few tests replace the file with a source that
// fails. Seeded objects are held against a std::map as the reference for key order and repeated
// keys.
std::expected<Value, ReadError> parse_file(std::string_view text) {
  testing::TempTextFile file(text);
  FileInput input(file.fd());
  return parse(input);
}

// The kind follows from the spelling and the range. 18446744073709551615 is the largest 64-bit
// unsigned value and one more becomes a float; -9223372036854775808 is the smallest signed one and
// one less becomes a float. A point or an exponent makes a float even when the value is whole, as
// in 1e3.
TEST(ParseValue, NumbersKeepTheirKind) {
  struct Row {
    const char* text;
    Kind kind;
  } rows[] = {
      {"5", Kind::Unsigned},
      {"18446744073709551615", Kind::Unsigned},
      {"18446744073709551616", Kind::Float},
      {"-1", Kind::Negative},
      {"-9223372036854775808", Kind::Negative},
      {"-9223372036854775809", Kind::Float},
      {"-0", Kind::Float},
      {"5.0", Kind::Float},
      {"1e3", Kind::Float},
      {"1E-2", Kind::Float},
  };
  for (const Row& row : rows) {
    auto v = parse(row.text);
    ASSERT_TRUE(v) << row.text << ": " << v.error().display();
    EXPECT_EQ(v->kind(), row.kind) << row.text;
  }
  EXPECT_EQ(parse("-9223372036854775808")->as_negative(), INT64_MIN);
  // The sign bit is tested because -0.0 compares equal to 0.0. Keeping that sign is what an
  // integer kind could not do for -0.
  EXPECT_TRUE(std::signbit(parse("-0")->as_float()));
  // A number too small for a double becomes zero and is accepted, whereas 1e400, too large for
  // one, is an error in the table below.
  EXPECT_EQ(parse("1e-400")->as_float(), 0.0);
  EXPECT_EQ(parse("0.1")->as_float(), 0.1);
  EXPECT_EQ(parse("2.2250738585072014e-308")->as_float(), 2.2250738585072014e-308);
}

// Upper case B (0x42) sorts before a (0x61), and a key sorts before longer keys that begin with
// it, so the order is B, a, ab, b. The two b members leave a single one with the later value, 4.
TEST(ParseValue, ObjectKeepsTheLaterRepeatedKeyInByteOrder) {
  auto v = parse(R"({"b": 1, "a": 2, "B": 3, "b": 4, "ab": 5})");
  ASSERT_TRUE(v);
  std::string keys;
  for (const Member& m : v->as_object()) keys += m.key + ",";
  EXPECT_EQ(keys, "B,a,ab,b,");
  EXPECT_EQ(v->as_object().find("b")->as_unsigned(), 4u);
}

// Against the plain rule (byte order, the later of repeated keys), on seeded objects of every
// size up to past the one ordered on the stack, with keys that are prefixes of each other.
TEST(ParseValue, ObjectsOfAnySizeAreInByteOrderWithTheLaterRepeatedKey) {
  // The empty key, shared prefixes, mixed case and a two-byte character are the places where an
  // ordering by length, by locale or by signed bytes would differ from byte order.
  const std::string keys[] = {"", "a", "ab", "abc", "b", "B", "ba", "\xc3\xa9", "z", "zz", "id", "name"};
  std::mt19937 random(20261219);
  for (int round = 0; round < 600; ++round) {
    // Sizes run from 0 to 149, and 600 rounds visit each size four times with different random
    // keys.
    const std::size_t n = round % 150;
    std::string text = "{";
    std::map<std::string, std::uint64_t> expected;
    for (std::size_t i = 0; i < n; ++i) {
      // Few keys for small objects (many repeats), unique ones past them.
      std::string key = keys[random() % std::size(keys)];
      // About a third of the keys get a numeric suffix, so large objects hold many distinct keys
      // as well as repeats.
      if (random() % 3 == 0) key += std::to_string(random() % (n + 1));
      if (i > 0) text += ",";
      text += "\"" + key + "\":" + std::to_string(i);
      // Assignment through the index overwrites an earlier entry, which is the rule that the later
      // key wins. The map orders std::string keys by unsigned byte value, so it also gives the
      // expected order.
      expected[key] = i;
    }
    text += "}";
    auto v = parse(text);
    ASSERT_TRUE(v) << text;
    std::vector<std::pair<std::string, std::uint64_t>> got;
    for (const Member& m : v->as_object()) got.emplace_back(m.key, m.value.as_unsigned());
    // Both sides are compared as sequences, so a wrong order fails even when the members
    // themselves are right.
    const std::vector<std::pair<std::string, std::uint64_t>> want(expected.begin(), expected.end());
    ASSERT_EQ(got, want) << text;
  }
}

TEST(ParseValue, StringsDecodeEscapesAndKeepUtf8) {
  auto v = parse(R"("a\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00 é")");
  ASSERT_TRUE(v) << v.error().display();
  EXPECT_EQ(v->as_string(), "a\"\\/\b\f\n\r\tA\xC3\xA9\xF0\x9F\x98\x80 \xC3\xA9");
}

// Two columns are kept because the two sources can stand one byte apart when an error is found.
// Columns count bytes, start again on each line, and are 0 when nothing of the line was read.
struct ErrorRow {
  std::string text;
  std::string message;
  std::uint64_t line;
  std::uint64_t slice_column;
  std::uint64_t file_column;
};

// Cut-off input and wrong input get different texts: nul is an end of file, nulx an unexpected
// letter. The slice and file columns differ in two rows, the out-of-range number inside a list and
// the control character in a string. The last row opens 128 arrays and fails at the 128th bracket.
TEST(ParseValue, SyntaxErrorsCarryTheirTextAndPosition) {
  const ErrorRow rows[] = {
      {"", "EOF while parsing a value", 1, 0, 0},
      {"   ", "EOF while parsing a value", 1, 3, 3},
      {"nul", "EOF while parsing a value", 1, 3, 3},
      {"nulx", "expected ident", 1, 4, 4},
      {"tru", "EOF while parsing a value", 1, 3, 3},
      {"[1,]", "trailing comma", 1, 4, 4},
      {"{\"a\":1,}", "trailing comma", 1, 8, 8},
      {"{\"a\" 1}", "expected `:`", 1, 6, 6},
      {"{\"a\"", "EOF while parsing an object", 1, 4, 4},
      {"{", "EOF while parsing an object", 1, 1, 1},
      {"{\"a\":1", "EOF while parsing an object", 1, 6, 6},
      {"{\"a\":1 \"b\"", "expected `,` or `}`", 1, 8, 8},
      {"{1:2}", "key must be a string", 1, 2, 2},
      {"[1 2]", "expected `,` or `]`", 1, 4, 4},
      {"[1", "EOF while parsing a list", 1, 2, 2},
      {"[1,", "EOF while parsing a value", 1, 3, 3},
      {"\"abc", "EOF while parsing a string", 1, 4, 4},
      {"01", "invalid number", 1, 2, 2},
      {"1.x", "invalid number", 1, 3, 3},
      {"1.", "EOF while parsing a value", 1, 2, 2},
      {"1e", "EOF while parsing a value", 1, 2, 2},
      {"1ex", "invalid number", 1, 3, 3},
      {"-", "EOF while parsing a value", 1, 1, 1},
      {"-x", "invalid number", 1, 2, 2},
      {"1e400", "number out of range", 1, 5, 5},
      // The file reader takes the byte it looks ahead at after a number.
      {"[1e400]", "number out of range", 1, 6, 7},
      {"\"\\x\"", "invalid escape", 1, 3, 3},
      {"\"\\u12\"", "invalid escape", 1, 6, 6},
      {"\"\\u12", "EOF while parsing a string", 1, 5, 5},
      {"\"\\ud800\"", "unexpected end of hex escape", 1, 8, 8},
      {"\"\\ud800\\n\"", "unexpected end of hex escape", 1, 9, 9},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape", 1, 13, 13},
      {"\"\\udc00\"", "lone leading surrogate in hex escape", 1, 7, 7},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 2, 3},
      {"\"a\xff\"", "invalid unicode code point", 1, 3, 3},
      {"\"a\xc3(\"", "invalid unicode code point", 1, 4, 4},
      {"\"\xed\xa0\x80\"", "invalid unicode code point", 1, 3, 3},
      {"1 2", "trailing characters", 1, 3, 3},
      {"{} x", "trailing characters", 1, 4, 4},
      {"\n\n  x", "expected value", 3, 3, 3},
      {"]", "expected value", 1, 1, 1},
      {"[,1]", "expected value", 1, 2, 2},
      {std::string(128, '['), "recursion limit exceeded", 1, 128, 128},
  };
  for (const ErrorRow& row : rows) {
    auto from_bytes = parse(row.text);
    ASSERT_FALSE(from_bytes) << row.text;
    EXPECT_EQ(from_bytes.error(), (ReadError{row.message, row.line, row.slice_column})) << row.text;
    auto from_file = parse_file(row.text);
    ASSERT_FALSE(from_file) << row.text;
    EXPECT_EQ(from_file.error(), (ReadError{row.message, row.line, row.file_column})) << row.text;
  }
}

// Counterpart of the last error row: 127 open arrays are accepted from both sources, one more is
// refused.
TEST(ParseValue, AcceptsTheDeepestNestingAllowed) {
  std::string text = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse(text));
  EXPECT_TRUE(parse_file(text));
}

TEST(ParseValue, FileReaderCountsLinesAcrossBufferRefills) {
  // The blanks are longer than the buffer and so is the string on the third line, so refills fall
  // inside both. On that line come two blanks, a quote, kBufferSize letters, a quote, a comma and
  // a blank, which puts the stray x at column kBufferSize + 7.
  std::string text = "[" + std::string(FileInput::kBufferSize + 10, ' ') + "\n\n  \"" +
                     std::string(FileInput::kBufferSize, 'x') + "\", x]";
  auto v = parse_file(text);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), (ReadError{"expected value", 3, FileInput::kBufferSize + 7}));
  EXPECT_EQ(parse(text).error(), v.error());
}

// Each round opens an object and an array, which makes 200000 levels, far past the limit at which
// parsing gives up. The plain skip must therefore keep track of nesting without a call per level
// and without the limit; end() then confirms that it stopped exactly behind the value.
TEST(ParseValue, SkippingUnknownValuesDoesNotRecurse) {
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "{\"a\":[";
  nested += "1";
  for (int i = 0; i < 100000; ++i) nested += "]}";
  SliceInput input(nested);
  TextReader<SliceInput> reader(input);
  ASSERT_TRUE(reader.ignore_value());
  EXPECT_TRUE(reader.end());
}

// A checked skip builds no value but accepts exactly what parsing the value accepts, at the
// top and inside an object whose member it skips, the nesting budget shared with the caller.
TEST(ParseValue, ACheckedSkipRefusesWhatParsingRefuses) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The texts mix valid values with faults that a skip could easily overlook because it builds
  // nothing: numbers out of range, lone surrogates, invalid UTF-8 and nesting that is too deep.
  const std::string texts[] = {
      "1", "-0.5e3", "1e400", "-1e400", "18446744073709551616", "-9223372036854775809", "01", "1.", "\"\\ud800\"",
      "\"a\\u0041\"", "{\"a\":1,\"a\":[true,null]}", "[1,]", "{\"a\" 1}", "[1 2]", nested(127), nested(128),
      "[1e999]", "{\"k\":[{\"x\":-1e400}]}", "tru", "\"\x80\"",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const bool parses = parse(text).has_value();
    for (const bool inside : {false, true}) {
      // Wrapping adds one level, so 127 nested arrays parse at the top but not inside the object.
      // The expected answer for the inner case is therefore taken from the whole text.
      const std::string whole = inside ? "{\"v\":" + text + "}" : text;
      SliceInput input(whole);
      TextReader<SliceInput> reader(input);
      // Switches the reader to checked skipping. It must come before ignore_value, as the plain
      // skip has no nesting limit.
      reader.parse_skipped_values();
      bool skipped;
      if (inside) {
        // Walks into the object by hand in the order a record reader needs: claim a nesting level,
        // consume the brace, read the key and the colon, skip the value, close the object, give
        // the level back. Without the claim, 127 arrays inside the object would wrongly be
        // accepted.
        ASSERT_TRUE(reader.enter());
        reader.eat();
        bool first = true;
        std::string_view key;
        ASSERT_TRUE(reader.next_key(first, key).value());
        ASSERT_TRUE(reader.parse_object_colon());
        skipped = reader.ignore_value() && reader.end_map();
        reader.leave();
      } else {
        skipped = reader.ignore_value().has_value();
      }
      // end() runs only after a successful skip. It catches a skip that stops early and leaves
      // part of the text unread, which parse would report as an error.
      EXPECT_EQ(skipped && reader.end(), inside ? parse(whole).has_value() : parses) << (inside ? "inside" : "top");
    }
  }
}

TEST(ParseValue, FileReadFailureIsReportedWithItsText) {
  int fd = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  FileInput input(fd);
  auto v = parse(input);
  ::close(fd);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), (ReadError{"Is a directory", 1, 0}));
}

// A source of another layer's port: the bytes it gave are read, and its failure's text takes
// the place of the parser's message where the input ended.
TEST(ParseValue, ChunkSourceFailureIsReportedWithItsText) {
  // Delivers six bytes on the first call and fails on every later one. The buffer must have room
  // for those six bytes, as the copy does not check it; the test passes a size of 64.
  class FailingSource final : public ChunkSource {
   public:
    std::expected<std::size_t, ChunkSourceError> read_chunk(std::span<char> buffer) override {
      if (given_) return std::unexpected(ChunkSourceError{"Input/output error (os error 5)"});
      given_ = true;
      const std::string_view text = "[1,\n 2";
      std::copy(text.begin(), text.end(), buffer.begin());
      return text.size();
    }

   private:
    bool given_ = false;
  };
  FailingSource source;
  FileInput input(source, 64);
  auto v = parse(input);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), (ReadError{"Input/output error (os error 5)", 2, 2}));
}

TEST(ReadErrorDisplay, AddsThePositionOnlyWhenThereIsOne) {
  EXPECT_EQ((ReadError{"missing field `x`", 0, 0}).display(), "missing field `x`");
  EXPECT_EQ((ReadError{"expected value", 3, 7}).display(), "expected value at line 3 column 7");
}

// Layout does not matter, but the kind does: 1 is unsigned and 1.0 a float, so they differ. The
// two zeros are both floats and compare equal despite their signs, and a signed 5 equals an
// unsigned 5.
TEST(ValueEquality, NeedsTheSameKind) {
  EXPECT_EQ(*parse("[1, 2.5, \"x\", {\"a\": null}]"), *parse("[1,2.5,\"x\",{\"a\":null}]"));
  EXPECT_NE(*parse("1"), *parse("1.0"));
  EXPECT_EQ(*parse("0.0"), *parse("-0.0"));
  EXPECT_NE(*parse("{\"a\": 1}"), *parse("{\"a\": 1, \"b\": 1}"));
  EXPECT_EQ(Value(std::int64_t{5}), Value(std::uint64_t{5}));
}

}  // namespace
}  // namespace kestrum::json
