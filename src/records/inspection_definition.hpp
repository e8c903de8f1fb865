// JSON forms of the inspection step of a recipe and of the reference inspection request.
// An absent reference or brightness rule reads as none and is written as null.
#pragma once

#include <string_view>

#include "model/inspection_definition.hpp"
#include "records/describe.hpp"
#include "records/inspection.hpp"
#include "records/reference.hpp"

namespace kestrum::records {

template <>
struct Describe<model::InspectionDefinition> {
  using R = model::InspectionDefinition;
  static constexpr std::string_view name = "InspectionDefinition";
  static constexpr auto members =
      MemberList{required("enabled", &R::enabled), required("rois", &R::rois),
                 none_able("reference", &R::reference), required("comparison", &R::comparison),
                 none_able("brightnessRule", &R::brightness_rule),
                 required("alignment", &R::alignment)};
};

template <>
struct Describe<model::ReferenceInspectionRequest> {
  using R = model::ReferenceInspectionRequest;
  static constexpr std::string_view name = "ReferenceInspectionRequest";
  static constexpr auto members =
      MemberList{required("reference", &R::reference), required("rois", &R::rois),
                 required("comparison", &R::comparison), required("alignment", &R::alignment)};
};

// Compiled once, in records/instantiate/inspection_definition.cpp.
extern template struct RecordForms<model::InspectionDefinition>;
extern template struct RecordForms<model::ReferenceInspectionRequest>;

}  // namespace kestrum::records
