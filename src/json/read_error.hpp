// The reading error: a message with the line and column where the text reader stood, or
// 0 and 0 when the input was a JSON value. Also the exact syntax texts of the parser and
// the message shapes shared by every record reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::json {

struct ReadError {
  std::string message;
  std::uint64_t line = 0;  // 0: no position (value forms)
  std::uint64_t column = 0;

  bool has_position() const { return line != 0; }
  // The message alone, or followed by " at line L column C".
  std::string display() const;
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

struct WriteError {
  std::string message;
  friend bool operator==(const WriteError&, const WriteError&) = default;
};

// A chunk source's failure to give its next bytes (json::ChunkSource): the text the reader
// reports in place of its own message, worded by the source (the system's error text).
struct ChunkSourceError {
  std::string message;
  friend bool operator==(const ChunkSourceError&, const ChunkSourceError&) = default;
};

// Syntax texts of the parser.
namespace syntax {
inline constexpr std::string_view kEofWhileParsingList = "EOF while parsing a list";
inline constexpr std::string_view kEofWhileParsingObject = "EOF while parsing an object";
inline constexpr std::string_view kEofWhileParsingString = "EOF while parsing a string";
inline constexpr std::string_view kEofWhileParsingValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedSomeIdent = "expected ident";
inline constexpr std::string_view kExpectedSomeValue = "expected value";
inline constexpr std::string_view kExpectedDoubleQuote = "expected `\"`";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicodeCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacterWhileParsingString =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeAString = "key must be a string";
inline constexpr std::string_view kLoneLeadingSurrogateInHexEscape =
    "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimitExceeded = "recursion limit exceeded";
}  // namespace syntax

// Message shapes of the record readers (no position; text readers add it).
ReadError missing_field(std::string_view name);
ReadError duplicate_field(std::string_view name);
ReadError invalid_length(std::uint64_t count, std::string_view expected);
ReadError invalid_type(std::string_view found, std::string_view expected);
ReadError invalid_value(std::string_view found, std::string_view expected);
// "unknown variant `text`, expected " and the variant list ("`a`", "`a` or `b`",
// "one of `a`, `b`, `c`"); with no variants: ", there are no variants".
template <class Range>
ReadError unknown_variant(std::string_view text, const Range& variants);
std::string variant_list(const std::string_view* names, std::size_t count);
ReadError unknown_variant_of(std::string_view text, const std::string_view* names,
                             std::size_t count);

template <class Range>
ReadError unknown_variant(std::string_view text, const Range& variants) {
  return unknown_variant_of(text, std::data(variants), std::size(variants));
}

// Descriptions of found values in invalid-type and invalid-value messages.
std::string describe_unsigned(std::uint64_t value);
std::string describe_negative(std::int64_t value);
std::string describe_float(double value);
std::string describe_bool(bool value);
std::string describe_string(std::string_view text);
inline constexpr std::string_view kDescribeNull = "null";
inline constexpr std::string_view kDescribeSequence = "sequence";
inline constexpr std::string_view kDescribeMap = "map";

}  // namespace kestrum::json
