// The file reader takes its text a buffer at a time, and a refill may cut a run of blanks, a
// string or a line anywhere: read in chunks of every small size, a text answers as it does in
// one buffer, with the same value or the same refusal at the same line and column; and where
// the text in memory reads, the file reader reads the same value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "json/text_input.hpp"
#include "support/seeded_json_edits.hpp"
#include "text_source.hpp"

namespace kestrum::json {
namespace {

class MemoryChunks final : public ChunkSource {
 public:
  explicit MemoryChunks(std::string_view text) : text_(text) {}
  std::expected<std::size_t, ChunkSourceError> read_chunk(std::span<char> buffer) override {
    const std::size_t n = std::min(buffer.size(), text_.size() - at_);
    std::memcpy(buffer.data(), text_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::expected<Value, ReadError> parse_in_chunks(std::string_view text, std::size_t chunk) {
  MemoryChunks source(text);
  FileInput input(source, chunk);
  return parse(input);
}

// Deep indentation, escapes, multi-byte UTF-8 and long strings, as the stored files hold them.
std::string level(int depth, const std::string& indent) {
  const std::string in = indent + "  ";
  std::string text = "{\n";
  text += in + "\"name\": \"Region \\\"" + std::to_string(depth) + "\\\" caf\xC3\xA9 \xE6\xB5\x8B\xE9\x87\x8F\",\n";
  text += in + "\"path\": \"/home/op/Pictures/KESTRUM Studio/WorkflowRuns/1760000000001_run\\n\",\n";
  text += in + "\"values\": [\n" + in + "  10.125,\n" + in + "  -2.5e-3,\n" + in + "  18446744073709551615\n" + in + "],\n";
  text += in + "\"flags\": [true, false, null],\r\n\t" + in + "\"tab\": \"\\t" + std::string(40, 'x') + "\"";
  if (depth < 6) text += ",\n" + in + "\"inner\": " + level(depth + 1, in);
  return text + "\n" + indent + "}";
}

std::string sample_text() { return level(0, "") + "\n"; }

void expect_same(const std::expected<Value, ReadError>& got, const std::expected<Value, ReadError>& whole,
                 const std::string& text, std::size_t chunk) {
  ASSERT_EQ(got.has_value(), whole.has_value()) << "chunk " << chunk << ": " << text;
  if (got) {
    EXPECT_EQ(*got, *whole) << "chunk " << chunk << ": " << text;
  } else {
    EXPECT_EQ(got.error(), whole.error()) << "chunk " << chunk << ": " << text;
  }
}

TEST(ChunkedInput, EveryChunkSizeAnswersAsOneBufferDoes) {
  const std::string base = sample_text();
  ASSERT_TRUE(parse(base)) << parse(base).error().display() << "\n" << base;
  const std::vector<std::string> members = {"\"name\": 1, ", "\"values\": [], "};
  std::mt19937 random(20261227);
  for (int round = 0; round < 300; ++round) {
    const std::string text = round == 0 ? base : test_support::edit_json_text(base, random, members);
    const auto whole = parse_in_chunks(text, text.size() + 1);
    for (std::size_t chunk : {1, 2, 3, 5, 7, 8, 9, 16, 31, 64}) expect_same(parse_in_chunks(text, chunk), whole, text, chunk);
    if (const auto in_memory = parse(text)) {
      ASSERT_TRUE(whole) << text;
      EXPECT_EQ(*whole, *in_memory) << text;
    }
  }
}

}  // namespace
}  // namespace kestrum::json
