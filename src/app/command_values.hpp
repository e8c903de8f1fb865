// Readers of JSON arguments for `CommandContext::argument`: any type the record engine reads
// (records, texts, booleans, numbers, lists), with the engine's refusal texts.
#pragma once

#include <expected>

#include "json/read_error.hpp"
#include "json/value.hpp"
#include "records/describe.hpp"

namespace kestrum::app {

template <typename T>
inline constexpr auto read_argument = [](const json::Value& value) -> std::expected<T, json::ReadError> {
  return records::from_borrowed_value<T>(value);
};

}  // namespace kestrum::app
