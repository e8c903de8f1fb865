// Reading a record in every input form, for the record tests: a parsed value borrowed (command
// arguments) or owned (stored documents), and JSON text held in memory or read from a file
// through the buffered reader. The forms must agree on every outcome; the three ways of
// checking below are what the record tests compare: the forms side by side, the refusal message
// common to all, and table rows of an input with its compact text or exact refusal.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "json/parse.hpp"
#include "json/text_source.hpp"
#include "records/describe.hpp"

namespace kestrum::records::testing {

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

// The forms side by side, for tests that compare them member by member.
template <class T>
struct TextResults {
  std::expected<T, json::ReadError> slice;
  std::expected<T, json::ReadError> file;
};

template <class T>
TextResults<T> read_text_forms(std::string_view text) {
  return TextResults<T>{read_as<T>(text, Form::kSlice), read_as<T>(text, Form::kStream)};
}

template <class T>
struct ValueResults {
  std::expected<T, json::ReadError> borrowed;
  std::expected<T, json::ReadError> owned;
};

template <class T>
ValueResults<T> read_value_forms(std::string_view text) {
  return ValueResults<T>{read_as<T>(text, Form::kBorrowed), read_as<T>(text, Form::kOwned)};
}

// The error message of reading `text` as T, or none when it reads. The value forms and the
// text in memory must give the same message (the text form adds a position, which is dropped
// here).
template <class T>
std::optional<std::string> read_failure(std::string_view text) {
  const bool parses = json::parse(text).has_value();
  EXPECT_TRUE(parses) << text;
  if (!parses) return std::string("unparsable test input");
  auto borrowed = read_as<T>(text, Form::kBorrowed);
  auto owned = read_as<T>(text, Form::kOwned);
  auto sliced = read_as<T>(text, Form::kSlice);
  EXPECT_EQ(borrowed.has_value(), owned.has_value()) << text;
  EXPECT_EQ(borrowed.has_value(), sliced.has_value()) << text;
  if (borrowed && owned && sliced) {
    EXPECT_EQ(*borrowed, *owned) << text;
    EXPECT_EQ(*borrowed, *sliced) << text;
    return std::nullopt;
  }
  if (!borrowed && !owned) {
    EXPECT_EQ(borrowed.error().message, owned.error().message) << text;
  }
  if (!borrowed && !sliced) {
    EXPECT_EQ(borrowed.error().message, sliced.error().message) << text;
  }
  if (!borrowed && !borrowed.error().has_position()) return borrowed.error().message;
  return std::string("read in one form only");
}

template <class T>
T read_ok(std::string_view text) {
  const bool parses = json::parse(text).has_value();
  EXPECT_TRUE(parses) << text;
  if (!parses) return T{};
  auto record = read_as<T>(text, Form::kBorrowed);
  EXPECT_TRUE(record.has_value()) << text << ": " << (record ? "" : record.error().message);
  auto failure = read_failure<T>(text);
  EXPECT_FALSE(failure.has_value()) << text << ": " << failure.value_or("");
  return record ? *record : T{};
}

struct FailureCase {
  std::string_view text;
  std::string_view message;
};

template <class T>
void expect_failures(std::initializer_list<FailureCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(read_failure<T>(c.text), std::optional<std::string>(std::string(c.message))) << c.text;
  }
}

// Table rows: an input text read in one form, and either the compact text that the record
// read writes back or the exact refusal message.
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
