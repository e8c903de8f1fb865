// Writers: the float text rule, string escaping, compact and pretty layout and the buffered
// file writer.
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/parse.hpp"
#include "text_source.hpp"

namespace kestrum::json {
namespace {

std::string float_text(double v) {
  std::string s;
  append_float(s, v);
  return s;
}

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
    EXPECT_EQ(float_text(row.value), row.text);
    // What is written reads back as the same number.
    EXPECT_EQ(parse(row.text)->as_float(), row.value) << row.text;
  }
}

TEST(FloatText, NotFiniteIsWrittenAsNull) {
  std::string out;
  BufferOutput o(out);
  CompactWriter w(o);
  w.begin_array();
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), 0.0}) {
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
    FileOutput out(fileno(f));
    out.write("x", 1);
    out.write(big);
    out.put('y');
    ASSERT_TRUE(out.flush());
  }
  std::rewind(f);
  std::string read(big.size() + 2, '\0');
  ASSERT_EQ(std::fread(read.data(), 1, read.size(), f), read.size());
  EXPECT_EQ(read, "x" + big + "y");
  std::fclose(f);
}

TEST(FileOutput, ReportsTheWriteFailure) {
  FileOutput out(-1);
  out.write("abc", 3);
  auto r = out.flush();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Bad file descriptor");
}

}  // namespace
}  // namespace kestrum::json
