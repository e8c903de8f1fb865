// Turning outcomes into answers: a work unit's camera error becomes a recoverable command
// error with the same code and message; a result becomes its compact JSON text; an error its
// command error record.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/command_context.hpp"
#include "camera_backend/camera_error.hpp"
#include "model/command_error.hpp"
#include "records/describe.hpp"

namespace kestrum::app {

template <typename T>
std::expected<T, model::CommandError> settle(
    std::expected<std::expected<T, camera_backend::CameraError>, model::CommandError> outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (!*outcome) return std::unexpected(outcome->error().to_command_error());
  return std::move(**outcome);
}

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
