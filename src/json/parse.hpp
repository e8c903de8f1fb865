// Parsing a whole JSON text into a Value: one value, then only whitespace. Objects keep
// the later of repeated keys; numbers keep their kind; nesting deeper than 127 is refused.
//
// Usage:
//   auto value = json::parse(bytes);            // std::expected<json::Value, json::ReadError>
//   if (!value) log(value.error().display());   // "expected value at line 1 column 1"
//   json::FileInput in(fd);                     // an open file, read through a buffer
//   auto stored = json::parse(in);
#pragma once

#include <expected>
#include <string_view>

#include "json/read_error.hpp"
#include "json/text_input.hpp"
#include "json/value.hpp"

namespace kestrum::json {

std::expected<Value, ReadError> parse(std::string_view bytes);
std::expected<Value, ReadError> parse(FileInput& input);

}  // namespace kestrum::json
