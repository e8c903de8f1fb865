// Test helper: reads one text through both text forms, or a value through both value forms.
#pragma once

#include <expected>
#include <string_view>
#include <utility>

#include "json/parse.hpp"
#include "json/text_source.hpp"
#include "records/describe.hpp"

namespace kestrum::records::testing {

// Passes one JSON text to the readers under comparison, so that a test can check that their
// results agree. Text goes in as a slice and through a temporary file; a value is read once
// borrowed and once owned.
template <class T>
struct TextResults {
  std::expected<T, json::ReadError> slice;
  std::expected<T, json::ReadError> file;
};

template <class T>
TextResults<T> read_text_forms(std::string_view text) {
  json::testing::TempTextFile file(text);
  json::FileInput input(file.fd());
  return TextResults<T>{from_json_slice<T>(text), from_json_reader<T>(input)};
}

template <class T>
struct ValueResults {
  std::expected<T, json::ReadError> borrowed;
  std::expected<T, json::ReadError> owned;
};

template <class T>
ValueResults<T> read_value_forms(std::string_view text) {
  auto value = json::parse(text);
  // A text that fails to parse never reaches the record readers, so both results carry the same
  // parse error.
  if (!value) return {std::unexpected(value.error()), std::unexpected(value.error())};
  // The copy lets the owned read consume its input while the borrowed read keeps the original.
  json::Value copy = *value;
  return ValueResults<T>{from_borrowed_value<T>(*value), from_owned_value<T>(std::move(copy))};
}

}  // namespace kestrum::records::testing
