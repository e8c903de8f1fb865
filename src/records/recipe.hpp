// JSON forms of the recipe records: the document ("recipe.json" after its schemaVersion
// gate, command results and arguments), the draft with its five definitions, the save
// request (read only) and the list entry (written only). Reading checks kinds and widths;
// content rules belong to recipe validation.
//
// Usage:
//   auto doc = records::read_document_text<model::RecipeDocument>(bytes, records::kRecipeDocument, path);
//   auto request = records::decode_argument<model::RecipeSaveRequest>("save_recipe", "request", args);
//   std::string text = records::to_json(summaries);            // list_recipes result
#pragma once

#include <string_view>

#include "model/recipe.hpp"
#include "records/auto_measurement_tool.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"
#include "records/inspection_definition.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::records {

// The requested resolution and the frame size are two separate members, and reading does not
// compare them. Both must be present even when enabled is false.
template <>
struct Describe<model::CaptureDefinition> {
  using R = model::CaptureDefinition;
  static constexpr std::string_view name = "CaptureDefinition";
  static constexpr auto members =
      MemberList{required("enabled", &R::enabled),
                 required("requestedResolution", &R::requested_resolution),
                 required("frameSize", &R::frame_size)};
};

// Switching the step off does not shorten the form: {"enabled": false} alone is refused because
// measurements is missing, while {"enabled": false, "measurements": []} is enough, with the
// calibration read as none.
template <>
struct Describe<model::ManualMeasurementConfiguration> {
  using R = model::ManualMeasurementConfiguration;
  static constexpr std::string_view name = "ManualMeasurementConfiguration";
  static constexpr auto members =
      MemberList{required("enabled", &R::enabled), required("measurements", &R::measurements),
                 none_able("calibration", &R::calibration)};
};

// Unlike the other four definitions of a draft, this one has no enabled member. The selected tool
// id may be none, and reading does not check that it names an entry of tools; a stale id therefore
// gets through to the later content rules.
template <>
struct Describe<model::AutoMeasurementConfiguration> {
  using R = model::AutoMeasurementConfiguration;
  static constexpr std::string_view name = "AutoMeasurementConfiguration";
  static constexpr auto members = MemberList{required("tools", &R::tools),
                                             none_able("selectedToolId", &R::selected_tool_id)};
};

// The three include flags are independent of enabled as far as the form goes. A report with
// enabled false and includePdf true reads without complaint, so code that uses the flags should
// look at enabled as well.
template <>
struct Describe<model::ReportDefinition> {
  using R = model::ReportDefinition;
  static constexpr std::string_view name = "ReportDefinition";
  static constexpr auto members =
      MemberList{required("enabled", &R::enabled), required("includePdf", &R::include_pdf),
                 required("includeCsv", &R::include_csv),
                 required("includeAnnotatedImage", &R::include_annotated_image)};
};

// Nothing is optional or defaulted at this level, in contrast to ProjectDraft. What may be none
// lies one level down: the calibration inside manualMeasurement, the reference and the brightness
// rule inside inspection, the selected tool inside autoMeasurement. A draft must therefore carry
// the five definitions even if it uses just one of them.
template <>
struct Describe<model::RecipeDraft> {
  using R = model::RecipeDraft;
  static constexpr std::string_view name = "RecipeDraft";
  static constexpr auto members = MemberList{
      required("name", &R::name),
      required("mode", &R::mode),
      required("description", &R::description),
      required("notes", &R::notes),
      required("workflowSteps", &R::workflow_steps),
      required("capture", &R::capture),
      required("inspection", &R::inspection),
      required("manualMeasurement", &R::manual_measurement),
      required("autoMeasurement", &R::auto_measurement),
      required("report", &R::report)};
};

// Has the same frame as the project document plus the software version. That member is required,
// so a stored recipe without it does not read, even if the draft inside is complete.
template <>
struct Describe<model::RecipeDocument> {
  using R = model::RecipeDocument;
  static constexpr std::string_view name = "RecipeDocument";
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version),
      required("recipeId", &R::recipe_id),
      required("revision", &R::revision),
      required("createdAtMs", &R::created_at_ms),
      required("updatedAtMs", &R::updated_at_ms),
      required("softwareVersion", &R::software_version),
      required("draft", &R::draft)};
};

// Both the recipe id and the expected revision can be left out, each on its own. A request with a
// recipe id but no expected revision is well formed, so the saving code has to tell the four
// combinations apart.
template <>
struct Describe<model::RecipeSaveRequest> {
  using R = model::RecipeSaveRequest;
  static constexpr std::string_view name = "RecipeSaveRequest";
  static constexpr auto members =
      MemberList{none_able("recipeId", &R::recipe_id),
                 none_able("expectedRevision", &R::expected_revision), required("draft", &R::draft)};
};

// Differs from the project entry in its keys: the region count is inspectionRoiCount here, not
// roiCount, and there is no calibration flag. Code that shows both lists cannot read them with one
// set of names. The unreadable flag is always written, and the other keys remain beside it.
template <>
struct Describe<model::RecipeSummary> {
  using R = model::RecipeSummary;
  static constexpr std::string_view name = "RecipeSummary";
  static constexpr auto members = MemberList{
      required("recipeId", &R::recipe_id),
      required("name", &R::name),
      required("mode", &R::mode),
      required("automationRole", &R::automation_role),
      required("revision", &R::revision),
      required("updatedAtMs", &R::updated_at_ms),
      required("frameSize", &R::frame_size),
      required("inspectionRoiCount", &R::inspection_roi_count),
      required("hasReference", &R::has_reference),
      required("manualMeasurementCount", &R::manual_measurement_count),
      required("autoMeasurementToolCount", &R::auto_measurement_tool_count),
      required("unreadable", &R::unreadable)};
};

// Compiled once, in records/instantiate/recipe.cpp.
extern template struct RecordForms<model::CaptureDefinition>;
// The tool, inspection and calibration records used inside a recipe are not repeated here, as
// their own headers deal with them.
extern template struct RecordForms<model::ManualMeasurementConfiguration>;
extern template struct RecordForms<model::AutoMeasurementConfiguration>;
extern template struct RecordForms<model::ReportDefinition>;
extern template struct RecordForms<model::RecipeDraft>;
extern template struct RecordForms<model::RecipeDocument>;
extern template struct RecordForms<model::RecipeSaveRequest>;
extern template struct RecordForms<model::RecipeSummary>;

}  // namespace kestrum::records
