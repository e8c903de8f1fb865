// The top-level "recipeId" of a recipe file, read in one pass over the text without a value
// tree. The whole text is checked as json::parse checks it, so a text that is not one JSON
// value gives nothing; a repeated member counts by its last occurrence, as in a parsed
// object, so a later non-string value takes an earlier id away.
//
// A library lookup peeks every folder it passes, so the text is first taken by a quick scan
// that settles only what it can judge alone: plain JSON of the form the library writes
// (strings of well-formed UTF-8 with the one-letter escapes, numbers without an exponent,
// modest nesting, an id without escapes). Whatever else it meets (a \u escape, an exponent,
// a flaw of any kind) it leaves to the full reader, which gives the answer and its refusals;
// the quick scan never refuses a text itself, so the two can only agree.
#include "application/library/peek_recipe_id.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/utf8.hpp"
#include "json/text_input.hpp"
#include "json/text_reader.hpp"

namespace kestrum::application {
namespace {

std::optional<std::string> peek_with_reader(std::string_view text) {
  json::SliceInput input(text);
  json::TextReader<json::SliceInput> reader(input);
  reader.parse_skipped_values();
  // Any value but an object has no member to give.
  if (reader.skip_whitespace() != '{' || !reader.enter()) return std::nullopt;
  reader.eat();
  std::optional<std::string> id;
  bool first = true;
  while (true) {
    std::string_view key;
    auto more = reader.next_key(first, key);
    if (!more) return std::nullopt;
    if (!*more) break;
    const bool is_id = key == "recipeId";
    if (!reader.parse_object_colon()) return std::nullopt;
    if (is_id && reader.skip_whitespace() == '"') {
      reader.eat();
      auto value = reader.parse_string();
      if (!value) return std::nullopt;
      id.emplace(*value);
      continue;
    }
    if (is_id) id.reset();
    if (!reader.ignore_value()) return std::nullopt;
  }
  if (!reader.end_map()) return std::nullopt;
  reader.leave();
  if (!reader.end()) return std::nullopt;
  return id;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Whether any of the 8 bytes is zero; never misses one (a byte above a zero may also count).
constexpr std::uint64_t has_zero(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }

// The bytes of a string's 8 that need a closer look (a quote, a backslash, a control character,
// a byte of a multi-byte character) by their high bits. The lowest one marked is always the
// first such byte; marks above it may be false.
constexpr std::uint64_t needs_look(std::uint64_t w) {
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
  return (w & kHighs) | below_space | has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\'));
}

static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Numbers this long or longer could lie beyond a double even without an exponent.
constexpr std::ptrdiff_t kPlainNumberLimit = 300;
// Well inside the reader's nesting limit.
constexpr int kQuickDepth = 64;

class QuickScan {
 public:
  explicit QuickScan(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  // The answer, or none when the full reader must judge the text.
  std::optional<std::optional<std::string>> run() {
    blanks();
    if (p_ == end_ || *p_ != '{') return std::nullopt;
    ++p_;
    char open[kQuickDepth];
    int depth = 0;
    open[depth++] = '{';
    bool first = true;
    std::optional<std::string_view> id;
    while (depth > 0) {
      blanks();
      if (p_ == end_) return std::nullopt;
      const char container = open[depth - 1];
      const unsigned char close = container == '{' ? '}' : ']';
      if (*p_ == close) {
        ++p_;
        --depth;
        first = false;
        continue;
      }
      if (!first) {
        if (*p_ != ',') return std::nullopt;
        ++p_;
        blanks();
        if (p_ == end_) return std::nullopt;
      }
      first = false;
      bool is_id = false;
      if (container == '{') {
        if (*p_ != '"') return std::nullopt;
        ++p_;
        const unsigned char* key = p_;
        bool escaped = false;
        if (!string(escaped)) return std::nullopt;
        // A one-letter escape never stands for a letter of "recipeId".
        is_id = depth == 1 && !escaped && p_ - 1 - key == 8 && std::memcmp(key, "recipeId", 8) == 0;
        blanks();
        if (p_ == end_ || *p_ != ':') return std::nullopt;
        ++p_;
        blanks();
        if (p_ == end_) return std::nullopt;
      }
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        const unsigned char* value = p_;
        bool escaped = false;
        if (!string(escaped)) return std::nullopt;
        if (is_id) {
          if (escaped) return std::nullopt;
          id.emplace(reinterpret_cast<const char*>(value), static_cast<std::size_t>(p_ - 1 - value));
        }
        continue;
      }
      if (is_id) id.reset();
      if (c == '{' || c == '[') {
        if (depth == kQuickDepth) return std::nullopt;
        open[depth++] = static_cast<char>(c);
        ++p_;
        first = true;
      } else if (c == '-' || is_digit(c)) {
        if (!number()) return std::nullopt;
      } else if (!literal("true") && !literal("false") && !literal("null")) {
        return std::nullopt;
      }
    }
    blanks();
    if (p_ != end_) return std::nullopt;
    if (!id) return std::optional<std::string>();
    return std::optional<std::string>(std::string(*id));
  }

 private:
  // Pretty text is mostly a line break and its indent, taken here eight bytes at a look.
  void blanks() {
    if (p_ != end_ && *p_ > ' ') return;  // most often nothing to take
    while (end_ - p_ >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p_, 8);
      const std::uint64_t other = w ^ (kOnes * ' ');
      if (other == 0) {
        p_ += 8;
        continue;
      }
      // The byte is taken from the word at hand, not loaded again behind the count.
      const unsigned shift = static_cast<unsigned>(std::countr_zero(other)) & ~7u;
      p_ += shift / 8;
      const auto c = static_cast<unsigned char>(w >> shift);
      if (c != '\n' && c != '\r' && c != '\t') return;
      ++p_;
    }
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // After the opening quote; ends after the closing one.
  bool string(bool& escaped) {
    while (true) {
      unsigned char c;
      if (end_ - p_ >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p_, 8);
        const std::uint64_t look = needs_look(w);
        if (look == 0) {
          p_ += 8;
          continue;
        }
        const unsigned shift = static_cast<unsigned>(std::countr_zero(look)) & ~7u;
        p_ += shift / 8;
        c = static_cast<unsigned char>(w >> shift);
      } else {
        if (p_ == end_) return false;
        c = *p_;
      }
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (end_ - p_ < 2) return false;
        switch (p_[1]) {
          case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            p_ += 2;
            escaped = true;
            continue;
          default:
            return false;
        }
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t length =
            base::well_formed_utf8_length(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(end_ - p_));
        if (length == 0) return false;
        p_ += length;
        continue;
      }
      ++p_;
    }
  }

  bool number() {
    const unsigned char* start = p_;
    if (*p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
      if (p_ != end_ && is_digit(*p_)) return false;
    } else if (is_digit(*p_)) {
      while (p_ != end_ && is_digit(*p_)) ++p_;
    } else {
      return false;
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      const unsigned char* fraction = p_;
      while (p_ != end_ && is_digit(*p_)) ++p_;
      if (p_ == fraction) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) return false;
    return p_ - start < kPlainNumberLimit;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  const unsigned char* p_;
  const unsigned char* end_;
};

}  // namespace

std::optional<std::string> peek_recipe_id_in_text(std::string_view text) {
  if (auto settled = QuickScan(text).run()) return std::move(*settled);
  return peek_with_reader(text);
}

std::optional<std::string> peek_recipe_id(platform::FileSystem& file_system, const Path& path) {
  auto bytes = file_system.read_file(path);
  if (!bytes) return std::nullopt;
  return peek_recipe_id_in_text(*bytes);
}

}  // namespace kestrum::application
