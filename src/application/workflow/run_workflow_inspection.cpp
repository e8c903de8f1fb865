// The inspection branch of a run (see run_workflow_inspection.hpp).
#include "application/workflow/run_workflow_inspection.hpp"

#include "domain/reference_inspection/run_reference_inspection.hpp"

namespace kestrum::application {

// Hands the frame and the recipe's inspection settings to the engine, then adds the recipe's
// reference id to a successful answer.
std::expected<model::ReferenceInspectionResult, model::CommandError> run_workflow_inspection(
    const model::RecipeDocument& recipe, const model::RgbFrame& frame,
    std::span<const std::uint8_t> reference_pixels) {
  const model::InspectionDefinition& inspection = recipe.draft.inspection;
  auto result = domain::run_reference_inspection(reference_pixels, frame.bytes, frame.width,
                                                 frame.height, inspection.rois,
                                                 inspection.comparison, inspection.alignment);
  // An error holds no result to write to, and an empty reference has no id, so both are tested
  // before either is dereferenced.
  if (result && inspection.reference) result->reference_id = inspection.reference->id;
  return result;
}

}  // namespace kestrum::application
