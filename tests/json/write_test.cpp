// Writers: the float text rule, string escaping, compact and pretty layout and the buffered
// file writer; the writers against a plain byte-at-a-time writer kept here, on seeded random
// documents.
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "text_source.hpp"

namespace kestrum::json {
namespace {

// Starts from an empty string because append_float adds to what is there, so the result is the
// text of v alone.
std::string float_text(double v) {
  std::string s;
  append_float(s, v);
  return s;
}

// The rows pin both edges of the positional range: 0.00001 (exponent -5) and 1e15 are written out
// in full, while 0.000001 and 1e16 switch to the exponent form. The exponent has a sign but no
// padding, so 1e-6 and not the 1e-06 that std::to_chars gives.
TEST(FloatText, ShortestDigitsPositionalFromMinusFiveToFifteen) {
  struct Row {
    double value;
    const char* text;
  } rows[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {100.0, "100.0"},
      {10.0, "10.0"},
      {0.05, "0.05"},
      {125.5, "125.5"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {123456789012345.6, "123456789012345.6"},
  };
  for (const Row& row : rows) {
    // Compares contents, since one side is a std::string. This is also the check that holds the
    // sign of zero: the read-back below uses ==, for which -0.0 and 0.0 are equal.
    EXPECT_EQ(float_text(row.value), row.text);
    // What is written reads back as the same number.
    EXPECT_EQ(parse(row.text)->as_float(), row.value) << row.text;
  }
}

// The text by its definition: the shortest digits std::to_chars finds, laid out by the rule.
std::string plain_float_text(double v) {
  // The longest shortest-digits text of a double has 24 characters, such as
  // -1.7976931348623157e+308, so 64 cannot run out. std::to_chars writes no terminator; the string
  // must be built up to r.ptr.
  char sci[64];
  const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  std::string s(sci, r.ptr);
  std::string sign;
  if (s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  const std::size_t e = s.find('e');
  // std::stoi takes the sign and leading zeros: "+16" gives 16 and "-07" gives -7. k is the
  // decimal exponent of the first digit.
  const int k = std::stoi(s.substr(e + 1));
  std::string digits = s.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // the point
  const std::size_t n = digits.size();
  // For 1.5e-7 the digits are "15" and k is -7, which gives "1" + ".5" + "e-" + "7". A single
  // digit gets no point, as in 1e+16.
  if (k < -5 || k > 15) {
    return sign + digits[0] + (n > 1 ? "." + digits.substr(1) : "") + "e" + (k < 0 ? "-" : "+") +
           std::to_string(k < 0 ? -k : k);
  }
  // The point stands -k - 1 zeros ahead of the digits: 0.05 has k = -2 and one zero, 0.00001 has k
  // = -5 and four.
  if (k < 0) return sign + "0." + std::string(static_cast<std::size_t>(-k - 1), '0') + digits;
  // Count of digits before the point. 125.5 has digits "1255" and k = 2, so three digits go before
  // the point and the last one after it.
  const auto whole = static_cast<std::size_t>(k + 1);
  if (whole < n) return sign + digits.substr(0, whole) + "." + digits.substr(whole);
  // No digits are left for the fraction: zeros fill up to the point and ".0" keeps the text a
  // float. 100.0 has digit "1" and whole = 3, so two zeros are added; 0.0 has whole = 1 and needs
  // none.
  return sign + digits + std::string(whole - n, '0') + ".0";
}

TEST(FloatText, EveryValueAsTheShortestDigitsOfToChars) {
  // Exact short decimals (integers, binary fractions) are found without the general search;
  // around its limits (fifteen digits, 2^53, 5^21) and beyond them the general search answers.
  std::vector<double> values = {9007199254740991.0, 9007199254740992.0, 9007199254740994.0,
                                999999999999999.0, 1e15,                1e15 + 2.0,
                                std::ldexp(1.0, -16), std::ldexp(5.0, -18), std::ldexp(1.0, -21), std::ldexp(1.0, -22), 476837158203125.0 / 2097152.0,
                                0.5, 0.25, 100.25, 1234.75, 1e-5, 0.1, 41.5,
                                std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(), 4.9e-324, 0.0};
  // The fixed seed draws the same values on each run, so a failing value comes back.
  std::mt19937_64 rng(4101);
  for (int i = 0; i < 50000; ++i) {
    // Odd mantissas of every width over powers of two that make them fractions, integers with
    // trailing zeros, and any bit pattern.
    const std::uint64_t m = (rng() >> (rng() % 64)) | 1;
    // The shift by 11 leaves at most 53 bits, which a double holds exactly; the cast does not
    // round, and ldexp only moves the binary point by 0 to 63 places.
    values.push_back(std::ldexp(static_cast<double>(m >> 11), -static_cast<int>(rng() % 64)));
    std::uint64_t integer = rng() >> (11 + rng() % 53);
    // The bound keeps the product below 2^53: the largest integer still multiplied is
    // 900719925474098, giving 9007199254740980 against 9007199254740992. The cast to double below
    // is therefore exact.
    for (int zeros = static_cast<int>(rng() % 12); zeros > 0 && integer < 900719925474099ull; --zeros) integer *= 10;
    values.push_back(static_cast<double>(integer));
    const std::uint64_t bits = rng();
    double any = 0.0;
    std::memcpy(&any, &bits, sizeof any);
    // NaN and infinity have no place in this comparison: std::to_chars spells them without an
    // exponent, and std::stoi in plain_float_text would throw on the text.
    if (std::isfinite(any)) values.push_back(any);
  }
  for (const double v : values) {
    // On a mismatch the value is shown in hexadecimal, which gives its bits exactly where a
    // rounded decimal could hide the difference.
    ASSERT_EQ(float_text(v), plain_float_text(v)) << std::hexfloat << v;
    ASSERT_EQ(float_text(-v), plain_float_text(-v)) << std::hexfloat << -v;
  }
}

TEST(FloatText, NotFiniteIsWrittenAsNull) {
  std::string out;
  BufferOutput o(out);
  CompactWriter w(o);
  w.begin_array();
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), 0.0}) {
    // Each array value is bracketed by element() and value_done(). The test writes no comma
    // itself; those in the expected text come from the writer.
    w.element();
    w.write_float(v);
    w.value_done();
  }
  w.end_array();
  EXPECT_EQ(out, "[null,null,null,0.0]");
}

TEST(StringEscaping, EscapesQuoteBackslashAndControlBytesOnly) {
  std::string out;
  BufferOutput o(out);
  write_escaped_string(o, std::string_view("q\"b\\n\nt\tc\x1f/\x7f\xC3\xA9\b\f\r\x01", 18));
  EXPECT_EQ(out, "\"q\\\"b\\\\n\\nt\\tc\\u001f/\x7f\xC3\xA9\\b\\f\\r\\u0001\"");
}

TEST(ValueText, CompactAndPrettyLayouts) {
  auto v = parse(R"({"b": [1, {"c": []}, {}], "a": -2.5, "s": "x"})");
  ASSERT_TRUE(v);
  // The keys were read as b, a, s and are written as a, b, s: the order of the input text is not
  // kept. Empty containers stay closed up in both layouts.
  EXPECT_EQ(to_compact_text(*v), R"({"a":-2.5,"b":[1,{"c":[]},{}],"s":"x"})");
  EXPECT_EQ(to_pretty_text(*v),
            "{\n"
            "  \"a\": -2.5,\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {\n"
            "      \"c\": []\n"
            "    },\n"
            "    {}\n"
            "  ],\n"
            "  \"s\": \"x\"\n"
            "}");
  EXPECT_EQ(to_pretty_text(Value::array()), "[]");
  EXPECT_EQ(to_compact_text(Value(std::int64_t{-7})), "-7");
}

TEST(FileOutput, WritesPiecesLargerThanTheBuffer) {
  std::FILE* f = std::tmpfile();
  std::string big(FileOutput::kBufferSize * 2 + 5, 'a');
  {
    // Writes go to the descriptor beneath f, past the stream's own buffer. flush() has to succeed
    // before f is read, or bytes could still be waiting in the writer.
    FileOutput out(fileno(f));
    out.write("x", 1);
    out.write(big);
    out.put('y');
    ASSERT_TRUE(out.flush());
  }
  // The stream and its descriptor share one file offset, which the writes left at the end; reading
  // must start over from the beginning.
  std::rewind(f);
  std::string read(big.size() + 2, '\0');
  ASSERT_EQ(std::fread(read.data(), 1, read.size(), f), read.size());
  EXPECT_EQ(read, "x" + big + "y");
  std::fclose(f);
}

TEST(FileOutput, ReportsTheWriteFailure) {
  // No descriptor has the number -1, so the system refuses the write. write() gives the caller no
  // result here; the failure is read from flush().
  FileOutput out(-1);
  out.write("abc", 3);
  auto r = out.flush();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Bad file descriptor");
}

// A sink of another layer's port: its first failure's text is what flush reports, and nothing
// is handed to it after that failure, even when it would take the bytes again.
TEST(FileOutput, ReportsTheSinksFirstFailureAndStopsWriting) {
  // Refuses the first call and accepts later ones, so a retry would succeed and show up in both
  // calls and taken.
  class FailOnceSink final : public base::ByteSink {
   public:
    std::expected<void, base::ByteSinkError> write(std::string_view bytes) override {
      ++calls;
      if (calls == 1) return std::unexpected(base::ByteSinkError{"No space left on device (os error 28)"});
      taken += bytes;
      return {};
    }
    int calls = 0;
    std::string taken;
  };
  FailOnceSink sink;
  {
    FileOutput out(sink);
    // One byte more than the buffer's size, followed by a second piece: there is more to hand over
    // after the refusal, which the writer must hold back.
    out.write(std::string(FileOutput::kBufferSize + 1, 'a'));
    out.write("tail");
    auto r = out.flush();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (WriteError{"No space left on device (os error 28)"}));
  }
  // Checked after the writer's scope has closed, so a write made by its destructor would be
  // counted too.
  EXPECT_EQ(sink.calls, 1);
  EXPECT_EQ(sink.taken, "");
}

// The layouts by their definitions: one byte, one piece at a time.
void plain_string(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    // Where char is signed, a byte such as 0xc3 is negative and would pass the test below 0x20; as
    // unsigned it is 195 and is copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", u);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Recursive definition of both layouts. depth is the nesting of v itself: its children are
// indented for depth + 1, its closing bracket for depth. In the compact layout line() adds
// nothing.
void plain_value(std::string& out, const Value& v, bool pretty, int depth) {
  auto line = [&](int d) {
    if (pretty) out += '\n' + std::string(2 * static_cast<std::size_t>(d), ' ');
  };
  switch (v.kind()) {
    case Kind::Null: out += "null"; return;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case Kind::Unsigned: out += std::to_string(v.as_unsigned()); return;
    case Kind::Negative: out += std::to_string(v.as_negative()); return;
    case Kind::Float:
      if (std::isfinite(v.as_float())) {
        // append_float is shared with the writers, so this comparison cannot catch an error in the
        // digits; the FloatText tests hold those against plain_float_text.
        append_float(out, v.as_float());
      } else {
        out += "null";
      }
      return;
    case Kind::String: plain_string(out, v.as_string()); return;
    case Kind::Array:
      out += '[';
      for (std::size_t i = 0; i < v.as_array().size(); ++i) {
        if (i > 0) out += ',';
        line(depth + 1);
        plain_value(out, v.as_array()[i], pretty, depth + 1);
      }
      // An empty array gets no line break, which leaves "[]" in the pretty layout as well.
      if (!v.as_array().empty()) line(depth);
      out += ']';
      return;
    case Kind::Object:
      out += '{';
      for (std::size_t i = 0; i < v.as_object().size(); ++i) {
        const Member& m = v.as_object().members()[i];
        if (i > 0) out += ',';
        line(depth + 1);
        plain_string(out, m.key);
        out += pretty ? ": " : ":";
        plain_value(out, m.value, pretty, depth + 1);
      }
      if (!v.as_object().empty()) line(depth);
      out += '}';
      return;
  }
}

std::string plain_text(const Value& v, bool pretty) {
  std::string out;
  plain_value(out, v, pretty, 0);
  return out;
}

std::string pretty_file_text(const Value& v) {
  std::FILE* f = std::tmpfile();
  {
    FileOutput out(fileno(f));
    PrettyFileWriter w(out);
    write_value(w, v);
    EXPECT_TRUE(out.flush());
  }
  // The writes moved the offset that the stream shares, so ftell gives the size of the text. It
  // has to be taken before the rewind.
  std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
  return text;
}

// Texts mostly plain with the bytes that need escaping, and their neighbours in value (0x1f,
// 0x20, 0x21, 0x23, 0x5b, 0x5d, 0x7f) and bytes above 0x7f, at every place of an 8-byte word;
// now and then longer than an escaping piece.
std::string random_text(std::mt19937_64& rng) {
  static constexpr unsigned char kPool[] = {0x00, 0x01, 0x08, 0x09, 0x0a, 0x0c, 0x0d, 0x1f, 0x20,
                                            0x21, '"',  0x23, '\\', 0x5b, 0x5d, 0x7f, 0x80, 0xa2,
                                            0xc3, 0xdc, 0xff};
  const std::size_t size = rng() % 16 == 0 ? rng() % (3 * detail::kEscapeChunk) : rng() % 40;
  // Sets the density for the whole text: 1 draws every byte from the pool, 24 about one byte in
  // 24.
  const unsigned special_in = 1 + static_cast<unsigned>(rng() % 24);
  std::string s(size, 'a');
  for (char& c : s) {
    c = rng() % special_in == 0 ? static_cast<char>(kPool[rng() % sizeof kPool])
                                : static_cast<char>('a' + rng() % 26);
  }
  return s;
}

Value random_value(std::mt19937_64& rng, int depth) {
  // From depth 5 on, only kinds 0 to 5 are drawn, which leaves out arrays and objects and so ends
  // the recursion.
  const unsigned kind = static_cast<unsigned>(rng() % (depth >= 5 ? 6 : 8));
  switch (kind) {
    case 0: return Value(nullptr);
    case 1: return Value(rng() % 2 == 0);
    case 2: return Value(static_cast<std::uint64_t>(rng() >> (rng() % 64)));
    // The shifted number lies in 0 to 2^63 - 1, so the result runs from -1 down to the smallest
    // int64 without overflow and is never zero or positive.
    case 3: return Value(-1 - static_cast<std::int64_t>(rng() >> (1 + rng() % 63)));
    case 4: {
      double d = 0.0;
      const std::uint64_t bits = rng();
      std::memcpy(&d, &bits, sizeof d);  // every exponent, and now and then NaN or infinity
      return Value(rng() % 2 == 0 ? d : static_cast<double>(static_cast<std::int64_t>(rng() % 2000000) - 1000000) / 64.0);
    }
    case 5: return Value(random_text(rng));
    case 6: {
      Array a;
      const std::size_t n = rng() % 6;
      for (std::size_t i = 0; i < n; ++i) a.push_back(random_value(rng, depth + 1));
      return Value(std::move(a));
    }
    default: {
      std::vector<Member> members;
      const std::size_t n = rng() % 6;
      for (std::size_t i = 0; i < n; ++i) members.push_back({random_text(rng), random_value(rng, depth + 1)});
      // Keys come in drawn order and may repeat, for example as two empty texts. plain_value walks
      // the same members, so the expected text follows whatever order the object holds.
      return Value(Object::unsorted(std::move(members)));
    }
  }
}

TEST(WritersAgainstPlainDefinition, SeededRandomDocumentsByteForByte) {
  std::mt19937_64 rng(20261219);
  for (int round = 0; round < 400; ++round) {
    const Value v = random_value(rng, 0);
    const std::string compact = plain_text(v, false);
    const std::string pretty = plain_text(v, true);
    ASSERT_EQ(to_compact_text(v), compact) << "round " << round;
    ASSERT_EQ(to_pretty_text(v), pretty) << "round " << round;
    ASSERT_EQ(pretty_file_text(v), pretty) << "round " << round;
    // Written after text already in the buffer, which stays.
    std::string appended = "prefix";
    BufferOutput out(appended);
    // Text written through a BufferOutput is compared without a flush, unlike that of a
    // FileOutput.
    CompactWriter w(out);
    write_value(w, v);
    ASSERT_EQ(appended, "prefix" + compact) << "round " << round;
  }
}

TEST(WritersAgainstPlainDefinition, EveryPlaceOfAWordAndPiecesBeyondTheFileBuffer) {
  // A byte to escape at each place of the first words, after plain bytes and bytes above 0x7f.
  for (const char special : {'"', '\\', '\n', '\x01', '\x1f'}) {
    // 0xa2 and 0xdc are the quote (0x22) and the backslash (0x5c) with the top bit set; a search
    // over whole words that lost that bit would escape them by mistake.
    for (const char filler : {'a', '\xa2', '\xdc', '\x7f'}) {
      // Sizes up to 24 cover three 8-byte words, with the tails of 1 to 7 bytes between them.
      for (std::size_t size = 1; size <= 24; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
          std::string s(size, filler);
          s[at] = special;
          std::string written;
          BufferOutput out(written);
          write_escaped_string(out, s);
          std::string expected;
          plain_string(expected, s);
          ASSERT_EQ(written, expected) << size << " " << at;
        }
      }
    }
  }
  // Nesting whose indentation and a key of escapes outgrow the file writer's buffer, and a key
  // longer than an escaping piece.
  Value deep(Object::unsorted({{std::string(detail::kEscapeChunk, '\x01'), Value("v")},
                               {std::string(detail::kEscapeChunk + 9, '"'), Value(1.5)}}));
  // Each round wraps the document in one more array. The object ends at depth 1500, so its members
  // are indented by 3002 spaces, and its first key grows to six bytes for each 0x01.
  for (int i = 0; i < 1500; ++i) deep = Value(Array{Value(nullptr), std::move(deep)});
  EXPECT_EQ(pretty_file_text(deep), plain_text(deep, true));
  EXPECT_EQ(to_pretty_text(deep), plain_text(deep, true));
  EXPECT_EQ(to_compact_text(deep), plain_text(deep, false));
}

}  // namespace
}  // namespace kestrum::json
