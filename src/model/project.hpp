// The project records: the saved single-page setup (one frame size, one ROI list, optional
// reference, settings, calibration and manual measurements), its save request and its list
// entry. Plain values; content rules belong to project validation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enumerations.hpp"
#include "model/geometry.hpp"
#include "model/inspection.hpp"
#include "model/manual_measurement.hpp"
#include "model/reference.hpp"

namespace kestrum::model {

struct ProjectDraft {
  std::string name;
  ProjectMode mode = ProjectMode::Inspection;
  std::string requested_resolution;
  Size frame_size;
  std::vector<NamedRoi> rois;
  std::optional<ReferenceAsset> reference;
  ReferenceComparisonSettings reference_comparison;
  std::optional<BrightnessInspectionSettings> brightness_rule;
  AlignmentSettings alignment;
  std::optional<CalibrationInfo> calibration;
  std::vector<ManualMeasurementDefinition> manual_measurements;
  bool has_auto_measurement = false;
  std::string notes;
  friend bool operator==(const ProjectDraft&, const ProjectDraft&) = default;
};

inline constexpr std::uint32_t kProjectSchemaVersion = 1;

struct ProjectDocument {
  std::uint32_t schema_version = kProjectSchemaVersion;
  std::string project_id;
  std::uint64_t revision = 0;
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;
  ProjectDraft draft;
  friend bool operator==(const ProjectDocument&, const ProjectDocument&) = default;
};

struct ProjectSaveRequest {
  std::optional<std::string> project_id;
  std::optional<std::uint64_t> expected_revision;
  ProjectDraft draft;
  friend bool operator==(const ProjectSaveRequest&, const ProjectSaveRequest&) = default;
};

struct ProjectSummary {
  std::string project_id;
  std::string name;
  ProjectMode mode = ProjectMode::Inspection;
  std::uint64_t revision = 0;
  std::uint64_t updated_at_ms = 0;
  Size frame_size;
  std::uint32_t roi_count = 0;  // counts saturate at 4294967295
  bool has_reference = false;
  bool has_calibration = false;
  std::uint32_t manual_measurement_count = 0;
  bool unreadable = false;
  friend bool operator==(const ProjectSummary&, const ProjectSummary&) = default;
};

}  // namespace kestrum::model
