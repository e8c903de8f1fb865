// The JSON text reader over either source: whitespace, literals, numbers (kind kept),
// strings (escapes decoded, UTF-8 checked), skipping of values without recursion, parsing
// into a Value, and the error texts with their positions. Nesting is limited to 127 levels.
//
// Usage (record readers build on these steps; most code calls json::parse or the record
// readers of records/describe.hpp instead):
//   json::SliceInput in(bytes);
//   json::TextReader<json::SliceInput> reader(in);
//   auto value = reader.parse_value();          // one value
//   if (value) { auto end = reader.end(); }     // only whitespace may follow
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "json/read_error.hpp"
#include "json/text_input.hpp"
#include "json/value.hpp"

namespace kestrum::json {

// A number as the text gave it: integer literals keep their kind, everything else is float.
struct ParsedNumber {
  Kind kind = Kind::Unsigned;  // Unsigned, Negative or Float
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
};

template <class Input>
class TextReader {
 public:
  static constexpr int kDepthBudget = 128;

  explicit TextReader(Input& input) : in_(input) {}

  Input& input() { return in_; }

  // Skips blanks; gives the next byte without taking it, or -1 at the end.
  int skip_whitespace() {
    // A run of blanks is taken at once: pretty files indent every line.
    while (true) {
      const std::string_view avail = in_.available();
      if (avail.empty()) return in_.peek();
      const std::size_t k = blank_run(avail);
      in_.advance(k);
      if (k < avail.size()) return in_.peek();
    }
  }
  int peek() { return in_.peek(); }
  void eat() { in_.eat(); }

  // Errors at the reader's position (after what it took), or including the byte looked at.
  ReadError error(std::string_view message) const;
  ReadError peek_error(std::string_view message) const;
  // Gives a position-less error the reader's current position.
  ReadError fix(ReadError e) const;

  // Nesting budget: enter before taking the bracket (the error includes it).
  std::expected<void, ReadError> enter() {
    if (--remaining_depth_ == 0) {
      return std::unexpected(peek_error(syntax::kRecursionLimitExceeded));
    }
    return {};
  }
  void leave() { ++remaining_depth_; }

  std::expected<void, ReadError> parse_ident(std::string_view rest);
  // After the optional '-' was taken; the first digit is still to come.
  std::expected<ParsedNumber, ReadError> parse_number(bool positive);
  // After the opening quote was taken. The view lives until the next read.
  std::expected<std::string_view, ReadError> parse_string();
  // Skips one complete value of any depth without recursion.
  std::expected<void, ReadError> ignore_value();
  // From now on ignore_value checks what it skips, and so refuses what parse_value refuses
  // (nesting past the limit, numbers out of range) where the plain skip lets it pass, still
  // without building a value: for a reader that must accept no text that json::parse refuses.
  void parse_skipped_values() { parse_skipped_ = true; }
  // Parses one value; keep_order holds objects in text order with repeats (held content).
  std::expected<Value, ReadError> parse_value(bool keep_order = false);
  // Reads one value as parse_value does, with its refusals and their positions, but keeps
  // nothing: for text that is checked here and read again elsewhere.
  std::expected<void, ReadError> check_value();

  // Separators of lists and objects. next_element gives the byte that starts the next
  // element, or ']' (not taken) when the list ends.
  std::expected<int, ReadError> next_element(bool& first);
  // Gives true with the decoded key when a member follows, false at '}' (not taken).
  std::expected<bool, ReadError> next_key(bool& first, std::string_view& key);
  std::expected<void, ReadError> parse_object_colon();
  std::expected<void, ReadError> end_seq();
  std::expected<void, ReadError> end_map();
  // Whole text: only whitespace may follow the value.
  std::expected<void, ReadError> end();

  // Reads far enough to describe the value standing here and gives the invalid-type error
  // (or the syntax error met on the way), positioned.
  ReadError peek_invalid_type(std::string_view expected);

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
  // The length of the blanks `text` starts with; spaces are looked at eight at a time.
  static std::size_t blank_run(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t k = 0;
    while (true) {
      if constexpr (std::endian::native == std::endian::little) {
        while (k + 8 <= n) {
          std::uint64_t word;
          std::memcpy(&word, p + k, 8);
          const std::uint64_t other = word ^ 0x2020202020202020ull;
          if (other != 0) {
            k += static_cast<std::size_t>(std::countr_zero(other)) / 8;
            break;
          }
          k += 8;
        }
      }
      if (k >= n) return n;
      if (!is_blank(p[k])) return k;
      ++k;
    }
  }
  std::expected<void, ReadError> parse_escape();
  std::expected<std::uint16_t, ReadError> decode_hex_escape();
  std::expected<void, ReadError> take_utf8_sequence();
  std::expected<void, ReadError> ignore_number();
  std::expected<ParsedNumber, ReadError> parse_number_at(int c);
  std::expected<void, ReadError> skip_value(bool checked);
  std::expected<void, ReadError> skip_number(bool checked, bool positive);
  std::expected<Value, ReadError> parse_array(bool keep_order);
  std::expected<Value, ReadError> parse_object(bool keep_order);
  std::expected<void, ReadError> check_container(int bracket);

  Input& in_;
  int remaining_depth_ = kDepthBudget;
  bool parse_skipped_ = false;
  std::string scratch_;
  std::string number_text_;
  std::vector<char> frames_;
};

extern template class TextReader<SliceInput>;
extern template class TextReader<FileInput>;

std::string describe_number(const ParsedNumber& n);

}  // namespace kestrum::json
