// The records that tie ROIs and their settings to a reference: the inspection step of a
// recipe and the request of one reference inspection. Plain values; the ranges of
// thresholds and scores are checked by the engine and by content validation.
#pragma once

#include <optional>
#include <vector>

#include "model/inspection.hpp"
#include "model/reference.hpp"

namespace kestrum::model {

struct InspectionDefinition {
  bool enabled = false;
  std::vector<NamedRoi> rois;
  std::optional<ReferenceAsset> reference;
  ReferenceComparisonSettings comparison;
  std::optional<BrightnessInspectionSettings> brightness_rule;
  AlignmentSettings alignment;
  friend bool operator==(const InspectionDefinition&, const InspectionDefinition&) = default;
};

struct ReferenceInspectionRequest {
  ReferenceAsset reference;
  std::vector<NamedRoi> rois;
  ReferenceComparisonSettings comparison;
  AlignmentSettings alignment;
  friend bool operator==(const ReferenceInspectionRequest&, const ReferenceInspectionRequest&) = default;
};

}  // namespace kestrum::model
