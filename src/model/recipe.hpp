// The recipe records: the saved document around an editable draft with its capture,
// inspection, measurement and report definitions, the save request and the list entry.
// Plain values; content rules (name length, frame sizes, ids) belong to recipe validation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/auto_measurement_tool.hpp"
#include "model/enumerations.hpp"
#include "model/geometry.hpp"
#include "model/inspection_definition.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::model {

struct CaptureDefinition {
  bool enabled = false;
  std::string requested_resolution;
  Size frame_size;
  friend bool operator==(const CaptureDefinition&, const CaptureDefinition&) = default;
};

struct ManualMeasurementConfiguration {
  bool enabled = false;
  std::vector<ManualMeasurementDefinition> measurements;
  std::optional<CalibrationInfo> calibration;
  friend bool operator==(const ManualMeasurementConfiguration&, const ManualMeasurementConfiguration&) = default;
};

struct AutoMeasurementConfiguration {
  std::vector<AutoMeasurementTool> tools;
  std::optional<std::string> selected_tool_id;  // not part of the configuration fingerprint
  friend bool operator==(const AutoMeasurementConfiguration&, const AutoMeasurementConfiguration&) = default;
};

struct ReportDefinition {
  bool enabled = false;
  bool include_pdf = false;
  bool include_csv = false;
  bool include_annotated_image = false;
  friend bool operator==(const ReportDefinition&, const ReportDefinition&) = default;
};

struct RecipeDraft {
  std::string name;
  RecipeMode mode = RecipeMode::Draft;
  std::string description;
  std::string notes;
  std::vector<WorkflowStepType> workflow_steps;  // kept in the given order, repeats included
  CaptureDefinition capture;
  InspectionDefinition inspection;
  ManualMeasurementConfiguration manual_measurement;
  AutoMeasurementConfiguration auto_measurement;
  ReportDefinition report;
  friend bool operator==(const RecipeDraft&, const RecipeDraft&) = default;
};

inline constexpr std::uint32_t kRecipeSchemaVersion = 1;

struct RecipeDocument {
  std::uint32_t schema_version = kRecipeSchemaVersion;
  std::string recipe_id;
  std::uint64_t revision = 0;
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;
  std::string software_version;
  RecipeDraft draft;
  friend bool operator==(const RecipeDocument&, const RecipeDocument&) = default;
};

struct RecipeSaveRequest {
  std::optional<std::string> recipe_id;           // none: a new recipe
  std::optional<std::uint64_t> expected_revision;  // needed whenever recipe_id is given
  RecipeDraft draft;
  friend bool operator==(const RecipeSaveRequest&, const RecipeSaveRequest&) = default;
};

struct RecipeSummary {
  std::string recipe_id;
  std::string name;
  RecipeMode mode = RecipeMode::Draft;
  RecipeAutomationRole automation_role = RecipeAutomationRole::Empty;
  std::uint64_t revision = 0;
  std::uint64_t updated_at_ms = 0;
  Size frame_size;
  std::uint32_t inspection_roi_count = 0;  // counts saturate at 4294967295
  bool has_reference = false;
  std::uint32_t manual_measurement_count = 0;
  std::uint32_t auto_measurement_tool_count = 0;
  bool unreadable = false;
  friend bool operator==(const RecipeSummary&, const RecipeSummary&) = default;
};

}  // namespace kestrum::model
