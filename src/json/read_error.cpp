// Message shapes of reading errors and the descriptions of found values.
#include "json/read_error.hpp"

#include "base/hex.hpp"
#include "json/number_text.hpp"

namespace kestrum::json {

std::string ReadError::display() const {
  if (line == 0) {
    return message;
  }
  std::string text = message;
  text += " at line ";
  append_unsigned(text, line);
  text += " column ";
  append_unsigned(text, column);
  return text;
}

ReadError missing_field(std::string_view name) {
  std::string m = "missing field `";
  m += name;
  m += '`';
  return ReadError{std::move(m)};
}

ReadError duplicate_field(std::string_view name) {
  std::string m = "duplicate field `";
  m += name;
  m += '`';
  return ReadError{std::move(m)};
}

ReadError invalid_length(std::uint64_t count, std::string_view expected) {
  std::string m = "invalid length ";
  append_unsigned(m, count);
  m += ", expected ";
  m += expected;
  return ReadError{std::move(m)};
}

// Both texts go in as given, without added quotes, so `found` should come from a describe_
// function or constant: describe_bool(true) with "a string" gives "invalid type: boolean `true`,
// expected a string".
ReadError invalid_type(std::string_view found, std::string_view expected) {
  std::string m = "invalid type: ";
  m += found;
  m += ", expected ";
  m += expected;
  return ReadError{std::move(m)};
}

ReadError invalid_value(std::string_view found, std::string_view expected) {
  std::string m = "invalid value: ";
  m += found;
  m += ", expected ";
  m += expected;
  return ReadError{std::move(m)};
}

// An empty list gives an empty text and `names` is not read.
std::string variant_list(const std::string_view* names, std::size_t count) {
  std::string list;
  if (count == 1) {
    list += '`';
    list += names[0];
    list += '`';
  } else if (count == 2) {
    list += '`';
    list += names[0];
    list += "` or `";
    list += names[1];
    list += '`';
  } else if (count > 2) {
    list += "one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) {
        list += ", ";
      }
      list += '`';
      list += names[i];
      list += '`';
    }
  }
  return list;
}

ReadError unknown_variant_of(std::string_view text, const std::string_view* names,
                             std::size_t count) {
  std::string m = "unknown variant `";
  m += text;
  // The backquote opened before the name is still open here, so both branches start by closing it.
  if (count == 0) {
    m += "`, there are no variants";
  } else {
    m += "`, expected ";
    m += variant_list(names, count);
  }
  return ReadError{std::move(m)};
}

std::string describe_unsigned(std::uint64_t value) {
  std::string d = "integer `";
  append_unsigned(d, value);
  d += '`';
  return d;
}

// The sign is not checked; -5 gives "integer `-5`".
std::string describe_negative(std::int64_t value) {
  std::string d = "integer `";
  append_signed(d, value);
  d += '`';
  return d;
}

// A whole number keeps its decimal point, so 1.0 reads "floating point `1.0`" and stays distinct
// from "integer `1`". The value must be finite, as append_float requires.
std::string describe_float(double value) {
  std::string d = "floating point `";
  append_float(d, value);
  d += '`';
  return d;
}

std::string describe_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

namespace {

void append_hex_escape(std::string& d, std::uint32_t code) {
  d += "\\u{";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = base::kLowerHexDigits[code & 0xF];
    code >>= 4;
  } while (code != 0);
  while (n > 0) {
    d += buf[--n];
  }
  d += '}';
}

}  // namespace

// Works byte by byte: quotes, backslashes and control characters are escaped, and other UTF-8
// bytes pass through unchanged.
std::string describe_string(std::string_view text) {
  std::string d = "string \"";
  d.reserve(d.size() + text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        d += "\\\"";
        // Continues the for loop, not the switch, so a character with a short escape never reaches
        // the hex test below.
        continue;
      case '\\':
        d += "\\\\";
        continue;
      case '\n':
        d += "\\n";
        continue;
      case '\r':
        d += "\\r";
        continue;
      case '\t':
        d += "\\t";
        continue;
      case 0:
        d += "\\0";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      append_hex_escape(d, c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // C1 control characters (U+0080 to U+009F) are escaped as well.
      append_hex_escape(d, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      d += static_cast<char>(c);
    }
  }
  d += '"';
  return d;
}

}  // namespace kestrum::json
