// What a work unit's end means to its handler, flattened into one std::expected: the unit's
// value, or a CommandError. The unit's own error passes as it is; a unit that did not come to
// an end is the command's task-failure error, added by the caller.
//
//   WorkUnitOutcome<std::expected<model::CameraStatus, model::CommandError>>
//       == std::expected<model::CameraStatus, model::CommandError>
//   WorkUnitOutcome<std::optional<Sample>> == std::expected<std::optional<Sample>, model::CommandError>
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

#include "model/command_error.hpp"

namespace kestrum::app {

template <typename R>
struct WorkUnitValue {
  using Type = R;
  static constexpr bool kExpected = false;
};
template <typename T, typename E>
struct WorkUnitValue<std::expected<T, E>> {
  using Type = T;
  static constexpr bool kExpected = true;
};

template <typename R>
using WorkUnitOutcome = std::expected<typename WorkUnitValue<R>::Type, model::CommandError>;

template <typename R>
WorkUnitOutcome<R> flatten_work_unit_result(R result) {
  if constexpr (WorkUnitValue<R>::kExpected) {
    if (!result) return std::unexpected(model::CommandError(std::move(result.error())));
    if constexpr (std::is_void_v<typename WorkUnitValue<R>::Type>) {
      return {};
    } else {
      return std::move(*result);
    }
  } else {
    return result;
  }
}

}  // namespace kestrum::app
