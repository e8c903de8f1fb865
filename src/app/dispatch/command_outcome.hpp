// Turning outcomes into answers: a result becomes its record's compact JSON text, an error
// its command error record.
#pragma once

#include <expected>
#include <string>

#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/command_context.hpp"
#include "model/command_error.hpp"
#include "records/describe.hpp"

namespace kestrum::app {

inline CommandAnswer json_answer(std::string text) {
  return CommandAnswer{CommandAnswer::Kind::json, std::move(text)};
}

// The result as its record's compact JSON text, or the error's command error record.
template <typename T>
CommandAnswer encode_outcome(const std::expected<T, model::CommandError>& outcome) {
  if (!outcome) return error_answer(outcome.error());
  return json_answer(records::to_json(*outcome));
}

}  // namespace kestrum::app
