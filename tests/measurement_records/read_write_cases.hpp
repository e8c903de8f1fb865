// Table rows for the measurement record tests: an input text read in one form, and either the
// compact text that the record read writes back or the exact refusal message.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "json/parse.hpp"
#include "json/text_source.hpp"
#include "records/describe.hpp"

namespace kestrum::records::testing {

// The input forms: a parsed value borrowed (command arguments) or owned (stored documents),
// and JSON text held in memory or read from a file through the buffered reader.
enum class Form { kBorrowed, kOwned, kSlice, kStream };

inline std::ostream& operator<<(std::ostream& out, Form form) {
  switch (form) {
    case Form::kBorrowed:
      return out << "borrowed value";
    case Form::kOwned:
      return out << "owned value";
    case Form::kSlice:
      return out << "text in memory";
    case Form::kStream:
      return out << "text from a file";
  }
  return out;
}

struct Outcome {
  bool reads = false;
  // The compact text of the record read, or the displayed refusal.
  std::string_view text;
};

constexpr Outcome writes_back(std::string_view compact) {
  return {true, compact};
}
constexpr Outcome refused(std::string_view message) {
  return {false, message};
}

struct ReadCase {
  std::string_view rule;
  std::string_view input;
  Outcome expected;
};

template <class T>
std::expected<T, json::ReadError> read_as(std::string_view text, Form form) {
  switch (form) {
    case Form::kSlice:
      return from_json_slice<T>(text);
    case Form::kStream: {
      json::testing::TempTextFile file(text);
      json::FileInput input(file.fd());
      return from_json_reader<T>(input);
    }
    case Form::kBorrowed:
    case Form::kOwned:
      break;
  }
  auto value = json::parse(text);
  if (!value) return std::unexpected(value.error());
  if (form == Form::kBorrowed) return from_borrowed_value<T>(*value);
  return from_owned_value<T>(std::move(*value));
}

// The displayed refusal, or a note that the text was read.
template <class T>
std::string read_error(std::string_view text, Form form) {
  auto read = read_as<T>(text, form);
  return read ? std::string("(read without error)") : read.error().display();
}

template <class T>
std::string compact(const T& record) {
  return to_json(record);
}

template <class T>
std::string pretty(const T& record) {
  auto text = to_json_pretty(record);
  return text ? *text : "(refused: " + text.error().message + ")";
}

// Reads the row's input in the form and compares the outcome. With ignore_position, a
// refusal is compared without the position that the text forms add to it.
template <class T>
void expect_case(const ReadCase& row, Form form, bool ignore_position = false) {
  SCOPED_TRACE(::testing::Message() << row.rule << " [" << form << "] " << row.input);
  auto read = read_as<T>(row.input, form);
  if (row.expected.reads) {
    ASSERT_TRUE(read.has_value()) << read.error().display();
    EXPECT_EQ(compact(*read), row.expected.text);
  } else {
    ASSERT_FALSE(read.has_value()) << "read as " << compact(*read);
    EXPECT_EQ(ignore_position ? read.error().message : read.error().display(), row.expected.text);
  }
}

}  // namespace kestrum::records::testing
