// The inspection branch of a run: the recipe's ROIs, comparison and alignment settings through
// the reference inspection engine, on the frame against the decoded reference. The result
// names the recipe's reference; the engine's refusals (thresholds, ROIs, buffer sizes) are
// answered unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "model/command_error.hpp"
#include "model/frame.hpp"
#include "model/inspection.hpp"
#include "model/recipe.hpp"

namespace kestrum::application {

// The recipe must have a reference: the run command loads its pixels only then.
std::expected<model::ReferenceInspectionResult, model::CommandError> run_workflow_inspection(
    const model::RecipeDocument& recipe, const model::RgbFrame& frame,
    std::span<const std::uint8_t> reference_pixels);

}  // namespace kestrum::application
