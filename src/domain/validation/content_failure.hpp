// The failure every content rule answers: one recoverable CommandError, ready to return.
#pragma once

#include <expected>
#include <string>

#include "model/command_error.hpp"

namespace kestrum::domain {

inline std::unexpected<model::CommandError> content_failure(std::string code, std::string message) {
  return std::unexpected(model::CommandError::make_recoverable(std::move(code), std::move(message)));
}

}  // namespace kestrum::domain
