// Command argument decoding: the argument under its key, read from the request object in
// the borrowed-value form. A refusal carries the plain text the command fails with:
// "invalid args `K` for command `C`: " and the displayed reading error; an absent key reads
// as "command C missing required key K".
//
// Usage (command layer):
//   auto request = records::decode_argument<AutoMeasurementRunRequest>(
//       "run_auto_measurement", "request", args);
//   if (!request) return std::unexpected(ArgumentError{std::move(request.error().message)});
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "json/read_error.hpp"
#include "json/value.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// The argument that could not be read, as its one line of text; the command layer answers it
// in its own form.
struct ArgumentReadError {
  std::string message;
  friend bool operator==(const ArgumentReadError&, const ArgumentReadError&) = default;
};

std::string invalid_args_message(std::string_view key, std::string_view command,
                                 const json::ReadError& error);
json::ReadError missing_key_error(std::string_view command, std::string_view key);

template <class T>
std::expected<T, ArgumentReadError> decode_argument(std::string_view command, std::string_view key,
                                                    const json::Value& args) {
  const json::Value* value = args.is_object() ? args.as_object().find(key) : nullptr;
  if (value == nullptr) {
    return std::unexpected(ArgumentReadError{invalid_args_message(key, command, missing_key_error(command, key))});
  }
  auto decoded = from_borrowed_value<T>(*value);
  if (!decoded) return std::unexpected(ArgumentReadError{invalid_args_message(key, command, decoded.error())});
  return std::move(*decoded);
}

}  // namespace kestrum::records
