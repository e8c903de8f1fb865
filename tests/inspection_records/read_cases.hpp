// Reading helpers of the inspection record tests: a record read from JSON text in the three
// input forms (byte slice, borrowed value, owned value), which must agree on the outcome.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "json/parse.hpp"
#include "records/describe.hpp"

namespace kestrum::records::testing {

// The error message of reading `text` as T, or none when it reads. Every form must give
// the same message (the text form adds a position, which is dropped here).
template <class T>
std::optional<std::string> read_failure(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  if (!value) return std::string("unparsable test input");
  auto borrowed = from_borrowed_value<T>(*value);
  json::Value copy = *value;
  auto owned = from_owned_value<T>(std::move(copy));
  auto sliced = from_json_slice<T>(text);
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
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  if (!value) return T{};
  auto record = from_borrowed_value<T>(*value);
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

}  // namespace kestrum::records::testing
