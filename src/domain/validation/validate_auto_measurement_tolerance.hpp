// A tolerance band of an automatic measurement tool, when present and enabled: a unit, and
// for "target-plus-minus" a finite target with non-negative plus and minus, for "min-max" two
// finite limits with the minimum not above the maximum (equal limits pass). A disabled band is
// not read at all.
#pragma once

#include <expected>
#include <optional>

#include "model/auto_measurement_tool.hpp"
#include "model/command_error.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_auto_measurement_tolerance(
    const std::optional<model::AutoMeasurementTolerance>& tolerance);

}  // namespace kestrum::domain
