// The JSON text reader: tokens, strings, numbers, skipping and parsing into values, with
// the syntax texts and positions of every refusal. Skipping keeps its own stack of open
// brackets, so an unknown member nested thousands deep costs no native stack.
#include "json/text_reader.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace kestrum::json {

namespace {

// Takes the int that peek() and next() give, so the -1 they return at the end of input is simply
// no digit and needs no test of its own.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Whether a float literal that did not fit lies beyond the largest float (else it is too
// small and reads as zero).
bool literal_overflows(std::string_view text) {
  // Works on the decimal exponent of the leading nonzero digit rather than on the value. "1e400"
  // has one integer digit and its first nonzero at position 0, so 1 - 0 - 1 + 400 = 400 is above
  // zero and the literal is too large. "0.001e-400" gives 1 - 3 - 1 - 400 = -403, so it is too
  // small. The answer means something only once the conversion has reported out of range: "12"
  // would give true as well.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::int64_t int_digits = 0;
  std::int64_t first_nonzero = -1;
  std::int64_t position = 0;
  bool in_fraction = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      in_fraction = true;
      continue;
    }
    if (c == 'e' || c == 'E') {
      ++i;
      break;
    }
    if (!in_fraction) ++int_digits;
    // Positions count digits only, since the '.' branch continues before reaching here; that lets
    // integer and fraction digits share one scale.
    if (c != '0' && first_nonzero < 0) first_nonzero = position;
    ++position;
  }
  std::int64_t exponent = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  for (; i < text.size(); ++i) {
    // Stops growing once past the cap, so an exponent of any written length cannot overflow the
    // integer; by then its sign alone decides the result for any literal of realistic length.
    if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
  }
  if (negative) exponent = -exponent;
  // A literal of zeros only is zero whatever its exponent says, so it never counts as too large.
  if (first_nonzero < 0) return false;
  return int_digits - first_nonzero - 1 + exponent > 0;
}

}  // namespace

std::string describe_number(const ParsedNumber& n) {
  // Only the field that `kind` selects is read; the other two still hold their defaults.
  switch (n.kind) {
    case Kind::Unsigned:
      return describe_unsigned(n.u);
    case Kind::Negative:
      return describe_negative(n.i);
    default:
      return describe_float(n.f);
  }
}

namespace {

// The length of the run of bytes a string takes as they are (no quote, backslash, control
// character or byte of a multi-byte sequence), eight bytes at a time; the rest is left to the
// byte-wise steps. Each test flags the lowest byte that meets it exactly, which is all that
// is used.
std::size_t plain_string_run(const char* p, std::size_t n) {
  std::size_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // Sets the high bit of a byte that is zero. A borrow out of such a byte can also flag bytes
    // above it, but never one below, so the lowest flag is exact. XOR with a repeated character
    // first turns the bytes equal to that character into zero.
    auto zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    while (k + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + k, 8);
      const std::uint64_t special = zero_byte(word ^ (kOnes * '"')) | zero_byte(word ^ (kOnes * '\\')) |
                                    ((word - kOnes * 0x20) & ~word & kHigh) | (word & kHigh);
      // In little-endian order the lowest flagged byte is the earliest in the text. A flag sits in
      // bit 7 of its byte, so a hit in byte 3 has 31 trailing zeros, and 31 / 8 = 3.
      if (special != 0) return k + static_cast<std::size_t>(std::countr_zero(special)) / 8;
      k += 8;
    }
  }
  // Fewer than eight bytes are left here, or all of them on a big-endian machine. They are
  // unexamined, so the caller must test the byte at the returned offset itself.
  return k;
}

}  // namespace

template <class Input>
ReadError TextReader<Input>::error(std::string_view message) const {
  Position p = in_.position();
  // A failed read reaches the parser as an end of input, so the syntax text passed in would blame
  // the document. The source's own error takes its place, with the position kept.
  if (const std::string* io = in_.io_error()) {
    return ReadError{*io, p.line, p.column};
  }
  return ReadError{std::string(message), p.line, p.column};
}

template <class Input>
ReadError TextReader<Input>::peek_error(std::string_view message) const {
  Position p = in_.peek_position();
  if (const std::string* io = in_.io_error()) {
    return ReadError{*io, p.line, p.column};
  }
  return ReadError{std::string(message), p.line, p.column};
}

template <class Input>
ReadError TextReader<Input>::fix(ReadError e) const {
  if (e.line == 0) {
    Position p = in_.position();
    e.line = p.line;
    e.column = p.column;
  }
  return e;
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::parse_ident(std::string_view rest) {
  // The caller has already taken the first letter, so "null" arrives here as "ull". What follows
  // the word is not looked at: "nullx" passes here and is refused by whichever step reads next.
  for (char expected : rest) {
    int c = in_.next();
    if (c == -1) {
      return std::unexpected(error(syntax::kEofWhileParsingValue));
    }
    if (c != static_cast<unsigned char>(expected)) {
      return std::unexpected(error(syntax::kExpectedSomeIdent));
    }
  }
  return {};
}

template <class Input>
std::expected<ParsedNumber, ReadError> TextReader<Input>::parse_number(bool positive) {
  // Bytes in memory are converted where they stand; a file's literal may straddle a buffer
  // refill, so it is copied as it is scanned.
  constexpr bool kCopy = Input::kLooksAheadByTaking;
  const char* literal_begin = nullptr;
  // Must be fetched before the first digit is taken, as it marks where the literal starts for the
  // conversion below.
  if constexpr (!kCopy) literal_begin = in_.available().data();
  int c = in_.next();
  if (c == -1) {
    return std::unexpected(error(syntax::kEofWhileParsingValue));
  }
  if constexpr (kCopy) number_text_.clear();
  std::uint64_t significand = 0;
  bool overflow = false;
  if (c == '0') {
    if constexpr (kCopy) number_text_ += '0';
    // A leading zero must stand alone: "01" is refused at the 1, while "0", "0.5" and "0e1" go on.
    if (is_digit(in_.peek())) {
      return std::unexpected(peek_error(syntax::kInvalidNumber));
    }
  } else if (c >= '1' && c <= '9') {
    significand = static_cast<std::uint64_t>(c - '0');
    if constexpr (kCopy) number_text_ += static_cast<char>(c);
    while (true) {
      int d = in_.peek();
      if (!is_digit(d)) break;
      auto digit = static_cast<std::uint64_t>(d - '0');
      if (!overflow) {
        // Tests before multiplying, so the significand never wraps. With 1844674407370955161 so
        // far, a next digit 5 gives exactly the largest 64-bit value and passes, while a 6 lowers
        // the bound to 1844674407370955160 and sets overflow. Later digits are still taken, since
        // the float conversion needs the whole literal.
        if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          overflow = true;
        } else {
          significand = significand * 10 + digit;
        }
      }
      if constexpr (kCopy) number_text_ += static_cast<char>(d);
      in_.eat();
    }
  } else {
    return std::unexpected(error(syntax::kInvalidNumber));
  }
  // An integer too long for 64 bits is not refused; it becomes a float, with the precision that
  // costs.
  bool is_float = overflow;
  int p = in_.peek();
  if (p == '.') {
    in_.eat();
    if constexpr (kCopy) number_text_ += '.';
    int count = 0;
    // `p` is assigned in the condition so that, after the loop, it holds the byte behind the
    // fraction; the exponent test below relies on that.
    while (is_digit(p = in_.peek())) {
      if constexpr (kCopy) number_text_ += static_cast<char>(p);
      in_.eat();
      ++count;
    }
    if (count == 0) {
      return std::unexpected(
          peek_error(p == -1 ? syntax::kEofWhileParsingValue : syntax::kInvalidNumber));
    }
    is_float = true;
  }
  if (p == 'e' || p == 'E') {
    in_.eat();
    if constexpr (kCopy) number_text_ += 'e';
    p = in_.peek();
    if (p == '+' || p == '-') {
      if constexpr (kCopy) number_text_ += static_cast<char>(p);
      in_.eat();
    }
    // At least one exponent digit is required, so the first is taken with next() and checked by
    // itself: "1e" at the end is an early end, "1ex" an invalid number.
    int d = in_.next();
    if (d == -1) {
      return std::unexpected(error(syntax::kEofWhileParsingValue));
    }
    if (!is_digit(d)) {
      return std::unexpected(error(syntax::kInvalidNumber));
    }
    if constexpr (kCopy) number_text_ += static_cast<char>(d);
    while (is_digit(d = in_.peek())) {
      if constexpr (kCopy) number_text_ += static_cast<char>(d);
      in_.eat();
    }
    is_float = true;
  }
  ParsedNumber n;
  if (!is_float) {
    if (positive) {
      n.kind = Kind::Unsigned;
      n.u = significand;
      return n;
    }
    if (significand == 0) {
      // "-0" is held as the float negative zero.
      n.kind = Kind::Float;
      n.f = -0.0;
      return n;
    }
    // A magnitude up to 2^63 fits a signed 64-bit integer once negated. Larger ones, such as
    // -9223372036854775809, fall through to the float conversion.
    if (significand <= (std::uint64_t{1} << 63)) {
      n.kind = Kind::Negative;
      // 2^63 itself has no positive signed counterpart, so negating after the cast would not work
      // for it; the minimum is given directly.
      n.i = significand == (std::uint64_t{1} << 63)
                ? std::numeric_limits<std::int64_t>::min()
                : -static_cast<std::int64_t>(significand);
      return n;
    }
  }
  n.kind = Kind::Float;
  const char* first;
  const char* last;
  if constexpr (kCopy) {
    first = number_text_.data();
    last = first + number_text_.size();
  } else {
    first = literal_begin;
    // The digit loops stop by peeking, so the first byte not yet taken is the one just past the
    // literal. This needs available() to keep pointing there even when no bytes are left.
    last = in_.available().data();
  }
  // The text passed holds no sign, because the caller took the '-'; the sign is put on afterwards.
  // from_chars does not depend on the locale, so '.' is the decimal point everywhere.
  auto result = std::from_chars(first, last, n.f);
  if (!positive) n.f = -n.f;
  // from_chars reports the same code for too large and too small and leaves the value unset, so
  // the text itself has to tell them apart. "1e400" is refused; "1e-400" becomes zero and
  // "-1e-400" negative zero.
  if (result.ec == std::errc::result_out_of_range) {
    if (literal_overflows(std::string_view(first, static_cast<std::size_t>(last - first)))) {
      return std::unexpected(error(syntax::kNumberOutOfRange));
    }
    n.f = positive ? 0.0 : -0.0;
  }
  return n;
}

template <class Input>
std::expected<std::uint16_t, ReadError> TextReader<Input>::decode_hex_escape() {
  std::uint16_t n = 0;
  // Exactly four digits are taken, each shifting the earlier ones up by four bits: "00e9" runs
  // through 0, 0, 0xE and 0xE9. A closing quote among them counts as a bad digit.
  for (int i = 0; i < 4; ++i) {
    int c = in_.next();
    if (c == -1) {
      return std::unexpected(error(syntax::kEofWhileParsingString));
    }
    int v = base::hex_digit_value(c);
    if (v < 0) {
      return std::unexpected(error(syntax::kInvalidEscape));
    }
    n = static_cast<std::uint16_t>((n << 4) | v);
  }
  return n;
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::parse_escape() {
  // The backslash is already taken. Each branch appends the decoded bytes to scratch_, which
  // parse_string has filled with the text before the escape.
  int c = in_.next();
  switch (c) {
    case -1:
      return std::unexpected(error(syntax::kEofWhileParsingString));
    case '"':
      scratch_ += '"';
      return {};
    case '\\':
      scratch_ += '\\';
      return {};
    case '/':
      scratch_ += '/';
      return {};
    case 'b':
      scratch_ += '\b';
      return {};
    case 'f':
      scratch_ += '\f';
      return {};
    case 'n':
      scratch_ += '\n';
      return {};
    case 'r':
      scratch_ += '\r';
      return {};
    case 't':
      scratch_ += '\t';
      return {};
    case 'u':
      break;
    default:
      return std::unexpected(error(syntax::kInvalidEscape));
  }
  auto n = decode_hex_escape();
  if (!n) return std::unexpected(n.error());
  // A trailing surrogate cannot come first, so it is refused before anything is appended. Values
  // outside both surrogate ranges are complete code points and are encoded at once.
  if (*n >= 0xDC00 && *n <= 0xDFFF) {
    return std::unexpected(error(syntax::kLoneLeadingSurrogateInHexEscape));
  }
  if (*n < 0xD800 || *n > 0xDBFF) {
    base::append_utf8(scratch_, *n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  int p = in_.peek();
  if (p == -1) return std::unexpected(error(syntax::kEofWhileParsingString));
  // The byte is taken before it is judged, so the position of the error includes the byte that did
  // not fit.
  in_.eat();
  if (p != '\\') return std::unexpected(error(syntax::kUnexpectedEndOfHexEscape));
  p = in_.peek();
  if (p == -1) return std::unexpected(error(syntax::kEofWhileParsingString));
  in_.eat();
  if (p != 'u') return std::unexpected(error(syntax::kUnexpectedEndOfHexEscape));
  auto n2 = decode_hex_escape();
  if (!n2) return std::unexpected(n2.error());
  if (*n2 < 0xDC00 || *n2 > 0xDFFF) {
    return std::unexpected(error(syntax::kLoneLeadingSurrogateInHexEscape));
  }
  std::uint32_t cp = ((static_cast<std::uint32_t>(*n - 0xD800) << 10) |
                      static_cast<std::uint32_t>(*n2 - 0xDC00)) +
                     0x10000;
  base::append_utf8(scratch_, cp);
  return {};
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::take_utf8_sequence() {
  // Called only with a byte of 0x80 or above waiting, so next() cannot give -1 here. Bytes are
  // read one at a time, which lets a sequence continue across a buffer refill.
  int lead_byte = in_.next();
  const base::Utf8Lead lead = base::utf8_lead(static_cast<unsigned char>(lead_byte));
  if (lead.length == 0) {
    return std::unexpected(error(syntax::kInvalidUnicodeCodePoint));
  }
  scratch_ += static_cast<char>(lead_byte);
  for (int j = 1; j < lead.length; ++j) {
    int c = in_.peek();
    if (c == -1) {
      return std::unexpected(error(syntax::kEofWhileParsingString));
    }
    in_.eat();
    // The check depends on the lead and on the place within the sequence, not just on the byte
    // being a continuation byte.
    if (!base::utf8_continues(lead, j, static_cast<unsigned char>(c))) {
      return std::unexpected(error(syntax::kInvalidUnicodeCodePoint));
    }
    scratch_ += static_cast<char>(c);
  }
  return {};
}

template <class Input>
std::expected<std::string_view, ReadError> TextReader<Input>::parse_string() {
  // Overwrites what the previous string left here, so a view from an earlier call must be copied
  // before another string is read.
  scratch_.clear();
  // While this is false, the whole string lies in the bytes now available and can be returned as a
  // view of them without copying. An escape, a refill or a byte-wise UTF-8 sequence sets it, and
  // from then on scratch_ holds the text.
  bool copied = false;
  while (true) {
    std::string_view avail = in_.available();
    if (avail.empty()) {
      return std::unexpected(error(syntax::kEofWhileParsingString));
    }
    const std::size_t n = avail.size();
    std::size_t k = 0;
    while (k < n) {
      k += plain_string_run(avail.data() + k, n - k);
      if (k == n) break;
      auto c = static_cast<unsigned char>(avail[k]);
      // Takes the ordinary bytes that the eight-byte steps left over near the end of the buffer.
      if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
        ++k;
        continue;
      }
      if (c >= 0x80) {
        // Zero means either malformed or cut off by the end of the available bytes. Both leave the
        // loop, and take_utf8_sequence finds out which it is by reading on.
        std::size_t len = base::well_formed_utf8_length(avail.data() + k, n - k);
        if (len != 0) {
          k += len;
          continue;
        }
      }
      break;
    }
    // The buffer ran out before the closing quote. Its bytes must be saved before advancing, since
    // the next available() may refill the memory they stand in.
    if (k == n) {
      scratch_.append(avail);
      in_.advance(n);
      copied = true;
      continue;
    }
    auto c = static_cast<unsigned char>(avail[k]);
    if (c == '"') {
      if (!copied) {
        // Takes the closing quote along with the text, though the returned view leaves it out.
        in_.advance(k + 1);
        return avail.substr(0, k);
      }
      scratch_.append(avail.data(), k);
      in_.advance(k + 1);
      return std::string_view(scratch_);
    }
    scratch_.append(avail.data(), k);
    copied = true;
    in_.advance(k);
    if (c == '\\') {
      in_.eat();
      if (auto r = parse_escape(); !r) return std::unexpected(r.error());
    } else if (c < 0x20) {
      in_.peek();
      return std::unexpected(error(syntax::kControlCharacterWhileParsingString));
    } else {
      if (auto r = take_utf8_sequence(); !r) return std::unexpected(r.error());
    }
  }
}

// A checked skip converts the number, so one out of range is refused as parse_value refuses it.
template <class Input>
std::expected<void, ReadError> TextReader<Input>::skip_number(bool checked, bool positive) {
  // The plain skip checks the grammar only, so "1e999" passes it while the checked skip refuses
  // it.
  if (!checked) return ignore_number();
  auto n = parse_number(positive);
  if (!n) return std::unexpected(std::move(n.error()));
  return {};
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::ignore_number() {
  // Follows the grammar of parse_number without computing a value. The texts are coarser: input
  // that ends after "1." is an invalid number here, whereas parse_number reports an early end.
  int c = in_.next();
  if (c == '0') {
    if (is_digit(in_.peek())) return std::unexpected(peek_error(syntax::kInvalidNumber));
  } else if (c >= '1' && c <= '9') {
    while (is_digit(in_.peek())) in_.eat();
  } else {
    return std::unexpected(error(syntax::kInvalidNumber));
  }
  int p = in_.peek();
  if (p == '.') {
    in_.eat();
    bool digit = false;
    while (is_digit(p = in_.peek())) {
      in_.eat();
      digit = true;
    }
    if (!digit) return std::unexpected(peek_error(syntax::kInvalidNumber));
  }
  if (p == 'e' || p == 'E') {
    in_.eat();
    p = in_.peek();
    if (p == '+' || p == '-') in_.eat();
    if (!is_digit(in_.next())) return std::unexpected(error(syntax::kInvalidNumber));
    while (is_digit(in_.peek())) in_.eat();
  }
  return {};
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::ignore_value() {
  // The checked skip takes each nesting level from the budget, as parse_value does, and
  // gives it back on the way out, refused or not.
  const int depth = remaining_depth_;
  auto skipped = skip_value(parse_skipped_);
  remaining_depth_ = depth;
  return skipped;
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::skip_value(bool checked) {
  // A skip that was refused midway leaves its open brackets behind, so the stack is emptied at the
  // start.
  frames_.clear();
  // Each round reads one value or opens one bracket, then settles what follows it. `current` is
  // the innermost open container and is off the stack while it is examined. For [1,{"a":2}] the
  // stack holds "[" while 1 is read and "[{" while 2 is read; then '}' and ']' are both closed in
  // the inner loop, and the empty stack ends the skip.
  while (true) {
    int c = skip_whitespace();
    char frame = 0;
    switch (c) {
      case -1:
        return std::unexpected(peek_error(syntax::kEofWhileParsingValue));
      case 'n':
        in_.eat();
        if (auto r = parse_ident("ull"); !r) return r;
        break;
      case 't':
        in_.eat();
        if (auto r = parse_ident("rue"); !r) return r;
        break;
      case 'f':
        in_.eat();
        if (auto r = parse_ident("alse"); !r) return r;
        break;
      case '-':
        in_.eat();
        if (auto r = skip_number(checked, false); !r) return r;
        break;
      case '"':
        in_.eat();
        // The string is decoded only to check it; its escapes and UTF-8 must be valid even in a
        // skipped value. This reuses scratch_, so a key view obtained before the skip may no
        // longer hold.
        if (auto r = parse_string(); !r) return std::unexpected(r.error());
        break;
      case '[':
      case '{':
        if (checked) {
          // Comes before the bracket is taken, so that the error for too deep nesting points at
          // the bracket.
          if (auto r = enter(); !r) return r;
        }
        in_.eat();
        frame = static_cast<char>(c);
        break;
      default:
        if (is_digit(c)) {
          // The digit is not taken here, unlike the '-' above, because the number steps read the
          // first digit themselves.
          if (auto r = skip_number(checked, true); !r) return r;
          break;
        }
        return std::unexpected(peek_error(syntax::kExpectedSomeValue));
    }
    bool accept_comma;
    char current;
    if (frame != 0) {
      // Just after an opening bracket a comma is not a separator, but the closing bracket is
      // allowed, which is how [] and {} end. After a value it is the reverse for anything else:
      // only a comma or the closing bracket will do.
      accept_comma = false;
      current = frame;
    } else {
      if (frames_.empty()) return {};
      current = frames_.back();
      frames_.pop_back();
      accept_comma = true;
    }
    while (true) {
      c = skip_whitespace();
      if (c == ',' && accept_comma) {
        // After the comma a new element must come, and a closing bracket is no longer accepted.
        // "[1,]" is then refused as a missing value and {"a":1,} as a key that is no string, not
        // with the trailing comma text of next_element and next_key.
        in_.eat();
        break;
      }
      if ((c == ']' && current == '[') || (c == '}' && current == '{')) {
        in_.eat();
        if (checked) leave();
        // The outermost container has closed, so the value is complete; what follows it stays
        // untouched for the caller.
        if (frames_.empty()) return {};
        current = frames_.back();
        frames_.pop_back();
        accept_comma = true;
        continue;
      }
      if (c == -1) {
        return std::unexpected(peek_error(current == '[' ? syntax::kEofWhileParsingList
                                                         : syntax::kEofWhileParsingObject));
      }
      if (accept_comma) {
        return std::unexpected(peek_error(current == '[' ? syntax::kExpectedListCommaOrEnd
                                                         : syntax::kExpectedObjectCommaOrEnd));
      }
      break;
    }
    // An object needs its key and colon taken before the next round, which reads only values.
    if (current == '{') {
      c = skip_whitespace();
      if (c == '"') {
        in_.eat();
        if (auto r = parse_string(); !r) return std::unexpected(r.error());
      } else if (c == -1) {
        return std::unexpected(peek_error(syntax::kEofWhileParsingObject));
      } else {
        return std::unexpected(peek_error(syntax::kKeyMustBeAString));
      }
      if (auto r = parse_object_colon(); !r) return r;
    }
    // Goes back on the stack while its next element is read, and is popped again once that element
    // is complete.
    frames_.push_back(current);
  }
}

template <class Input>
std::expected<int, ReadError> TextReader<Input>::next_element(bool& first) {
  // `first` belongs to the caller, starts as true for each list and is cleared by the first call
  // that finds an element. A comma in first place, as in "[,1]", is returned as the element's byte
  // and refused by the step that parses the value.
  int c = skip_whitespace();
  if (c == ']') return c;
  if (c == ',' && !first) {
    in_.eat();
    c = skip_whitespace();
  } else if (c == -1) {
    return std::unexpected(peek_error(syntax::kEofWhileParsingList));
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(peek_error(syntax::kExpectedListCommaOrEnd));
  }
  // Reached with ']' only after a comma was taken, so "[1,]" is told apart from a proper end.
  if (c == ']') return std::unexpected(peek_error(syntax::kTrailingComma));
  if (c == -1) return std::unexpected(peek_error(syntax::kEofWhileParsingValue));
  return c;
}

template <class Input>
std::expected<bool, ReadError> TextReader<Input>::next_key(bool& first, std::string_view& key) {
  int c = skip_whitespace();
  // Leaves '}' in place for end_map to take, and does not touch `key`.
  if (c == '}') return false;
  if (c == ',' && !first) {
    in_.eat();
    c = skip_whitespace();
  } else if (c == -1) {
    return std::unexpected(peek_error(syntax::kEofWhileParsingObject));
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(peek_error(syntax::kExpectedObjectCommaOrEnd));
  }
  if (c == '"') {
    in_.eat();
    auto s = parse_string();
    if (!s) return std::unexpected(s.error());
    // The view may point into scratch_ or the input's buffer, so the caller must copy the key
    // before reading on if it is needed after the value.
    key = *s;
    return true;
  }
  if (c == '}') return std::unexpected(peek_error(syntax::kTrailingComma));
  if (c == -1) return std::unexpected(peek_error(syntax::kEofWhileParsingValue));
  return std::unexpected(peek_error(syntax::kKeyMustBeAString));
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::parse_object_colon() {
  int c = skip_whitespace();
  if (c == ':') {
    in_.eat();
    return {};
  }
  if (c == -1) return std::unexpected(peek_error(syntax::kEofWhileParsingObject));
  return std::unexpected(peek_error(syntax::kExpectedColon));
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::end_seq() {
  int c = skip_whitespace();
  if (c == ']') {
    in_.eat();
    return {};
  }
  // After next_element has given ']' this cannot happen. It serves a caller that stops sooner:
  // after two elements of [1,2,3] the comma is followed by 3, which gives trailing characters,
  // while "[1,2,]" gives a trailing comma.
  if (c == ',') {
    in_.eat();
    c = skip_whitespace();
    return std::unexpected(
        peek_error(c == ']' ? syntax::kTrailingComma : syntax::kTrailingCharacters));
  }
  if (c == -1) return std::unexpected(peek_error(syntax::kEofWhileParsingList));
  return std::unexpected(peek_error(syntax::kTrailingCharacters));
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::end_map() {
  int c = skip_whitespace();
  if (c == '}') {
    in_.eat();
    return {};
  }
  // Any comma is reported as trailing, without looking at what comes after it, unlike end_seq.
  if (c == ',') return std::unexpected(peek_error(syntax::kTrailingComma));
  if (c == -1) return std::unexpected(peek_error(syntax::kEofWhileParsingObject));
  return std::unexpected(peek_error(syntax::kTrailingCharacters));
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::end() {
  if (skip_whitespace() != -1) {
    return std::unexpected(peek_error(syntax::kTrailingCharacters));
  }
  // A read that fails also shows up as the end, so without this check a document cut short by an
  // I/O error would pass as complete.
  if (const std::string* io = in_.io_error()) {
    Position p = in_.position();
    return std::unexpected(ReadError{*io, p.line, p.column});
  }
  return {};
}

template <class Input>
ReadError TextReader<Input>::peek_invalid_type(std::string_view expected) {
  ReadError e;
  // Blanks are not skipped here, so the caller must already stand on the first byte of the value;
  // a blank would be refused as no value.
  switch (int c = in_.peek()) {
    case 'n':
      in_.eat();
      if (auto r = parse_ident("ull"); !r) return r.error();
      e = invalid_type(kDescribeNull, expected);
      break;
    case 't':
      in_.eat();
      if (auto r = parse_ident("rue"); !r) return r.error();
      e = invalid_type(describe_bool(true), expected);
      break;
    case 'f':
      in_.eat();
      if (auto r = parse_ident("alse"); !r) return r.error();
      e = invalid_type(describe_bool(false), expected);
      break;
    case '-': {
      in_.eat();
      auto n = parse_number(false);
      if (!n) return n.error();
      e = invalid_type(describe_number(*n), expected);
      break;
    }
    case '"': {
      in_.eat();
      auto s = parse_string();
      if (!s) return s.error();
      e = invalid_type(describe_string(*s), expected);
      break;
    }
    case '[':
      // Containers are described by their bracket alone, which is not taken. Scalars are read in
      // full, since their value goes into the message, and the error position then lies behind
      // them.
      e = invalid_type(kDescribeSequence, expected);
      break;
    case '{':
      e = invalid_type(kDescribeMap, expected);
      break;
    default:
      if (is_digit(c)) {
        auto n = parse_number(true);
        if (!n) return n.error();
        e = invalid_type(describe_number(*n), expected);
        break;
      }
      return peek_error(syntax::kExpectedSomeValue);
  }
  return fix(std::move(e));
}

template <class Input>
std::expected<Value, ReadError> TextReader<Input>::parse_array(bool keep_order) {
  Array array;
  bool first = true;
  while (true) {
    auto c = next_element(first);
    if (!c) return std::unexpected(c.error());
    // The list end is left standing, so end_seq below takes it.
    if (*c == ']') break;
    auto v = parse_value(keep_order);
    if (!v) return std::unexpected(v.error());
    array.push_back(std::move(*v));
  }
  if (auto r = end_seq(); !r) return std::unexpected(r.error());
  return Value(std::move(array));
}

template <class Input>
std::expected<Value, ReadError> TextReader<Input>::parse_object(bool keep_order) {
  std::vector<Member> members;
  bool first = true;
  while (true) {
    std::string_view key_view;
    auto more = next_key(first, key_view);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    // Copied now because parsing the value reuses the memory behind the view.
    std::string key(key_view);
    if (auto r = parse_object_colon(); !r) return std::unexpected(r.error());
    auto v = parse_value(keep_order);
    if (!v) return std::unexpected(v.error());
    // Room for a record of the usual size at once rather than by regrowths.
    if (members.empty()) members.reserve(8);
    members.push_back(Member{std::move(key), std::move(*v)});
  }
  if (auto r = end_map(); !r) return std::unexpected(r.error());
  // With keep_order the members go in as read; otherwise from_members builds the object from them.
  return Value(keep_order ? Object::unsorted(std::move(members))
                          : Object::from_members(std::move(members)));
}

template <class Input>
std::expected<Value, ReadError> TextReader<Input>::parse_value(bool keep_order) {
  int c = skip_whitespace();
  switch (c) {
    case -1:
      return std::unexpected(peek_error(syntax::kEofWhileParsingValue));
    case 'n':
      in_.eat();
      if (auto r = parse_ident("ull"); !r) return std::unexpected(r.error());
      return Value();
    case 't':
      in_.eat();
      if (auto r = parse_ident("rue"); !r) return std::unexpected(r.error());
      return Value(true);
    case 'f':
      in_.eat();
      if (auto r = parse_ident("alse"); !r) return std::unexpected(r.error());
      return Value(false);
    case '"': {
      in_.eat();
      auto s = parse_string();
      if (!s) return std::unexpected(s.error());
      return Value(std::string(*s));
    }
    case '[':
    case '{': {
      // This budget is what bounds the recursion through parse_array and parse_object. It starts
      // at 128 and is refused on reaching zero, so the 127th nested bracket leaves 1 and passes,
      // and the 128th is refused.
      if (auto r = enter(); !r) return std::unexpected(r.error());
      in_.eat();
      auto v = c == '[' ? parse_array(keep_order) : parse_object(keep_order);
      // Runs whether the container was parsed or refused, so each successful enter() is paired
      // with one leave().
      leave();
      return v;
    }
    default:
      break;
  }
  // Anything left is a number or an error; the kind found in the text decides which Value is
  // built, so 1 stays an integer and 1.0 a float.
  auto n = parse_number_at(c);
  if (!n) return std::unexpected(n.error());
  switch (n->kind) {
    case Kind::Unsigned:
      return Value(n->u);
    case Kind::Negative:
      return Value(n->i);
    default:
      return Value(n->f);
  }
}

// A value that is no literal, string or container must be a number: `c` is its first byte.
template <class Input>
std::expected<ParsedNumber, ReadError> TextReader<Input>::parse_number_at(int c) {
  bool positive = true;
  if (c == '-') {
    // Only the sign is taken; a digit stays for parse_number, which expects to read it itself.
    in_.eat();
    positive = false;
  } else if (!is_digit(c)) {
    return std::unexpected(peek_error(syntax::kExpectedSomeValue));
  }
  return parse_number(positive);
}

template <class Input>
std::expected<void, ReadError> TextReader<Input>::check_value() {
  int c = skip_whitespace();
  switch (c) {
    case -1:
      return std::unexpected(peek_error(syntax::kEofWhileParsingValue));
    case 'n':
      in_.eat();
      return parse_ident("ull");
    case 't':
      in_.eat();
      return parse_ident("rue");
    case 'f':
      in_.eat();
      return parse_ident("alse");
    case '"': {
      in_.eat();
      // Decoded in full although the text is dropped, so that a bad escape or bad UTF-8 is refused
      // as in parse_value.
      if (auto s = parse_string(); !s) return std::unexpected(s.error());
      return {};
    }
    case '[':
    case '{': {
      if (auto r = enter(); !r) return r;
      in_.eat();
      // Recurses back into check_value for each element, so the depth budget bounds the native
      // stack here too, unlike the skip with its own stack.
      auto checked = check_container(c);
      leave();
      return checked;
    }
    default:
      break;
  }
  if (auto n = parse_number_at(c); !n) return std::unexpected(n.error());
  return {};
}

// The steps of parse_array and parse_object, in their order, with nothing kept.
template <class Input>
std::expected<void, ReadError> TextReader<Input>::check_container(int bracket) {
  // The opening bracket is already taken. A change to the order of steps in parse_array or
  // parse_object has to be made here too, or the two would refuse the same text with different
  // errors.
  bool first = true;
  if (bracket == '[') {
    while (true) {
      auto c = next_element(first);
      if (!c) return std::unexpected(c.error());
      if (*c == ']') break;
      if (auto v = check_value(); !v) return v;
    }
    return end_seq();
  }
  while (true) {
    std::string_view key;
    auto more = next_key(first, key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    if (auto r = parse_object_colon(); !r) return r;
    if (auto v = check_value(); !v) return v;
  }
  return end_map();
}

// The member bodies live in this source file, and the header declares these two instantiations
// extern. A further input type needs a line in both places, or its uses will not link.
template class TextReader<SliceInput>;
template class TextReader<FileInput>;

}  // namespace kestrum::json
