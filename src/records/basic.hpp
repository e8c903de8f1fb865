// The shared basic records of frame geometry: all members required unsigned 32-bit
// integers, read and written in every form by the record engine.
#pragma once


#include "model/geometry.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

template <>
struct Describe<model::Size> {
  static constexpr std::string_view name = "Size";
  static constexpr auto members = MemberList{required("width", &model::Size::width),
                                             required("height", &model::Size::height)};
};

template <>
struct Describe<model::Roi> {
  static constexpr std::string_view name = "Roi";
  static constexpr auto members =
      MemberList{required("x", &model::Roi::x), required("y", &model::Roi::y),
                 required("width", &model::Roi::width), required("height", &model::Roi::height)};
};

template <>
struct Describe<model::ImagePoint> {
  static constexpr std::string_view name = "ImagePoint";
  static constexpr auto members = MemberList{required("x", &model::ImagePoint::x),
                                             required("y", &model::ImagePoint::y)};
};

// Compiled once, in records/instantiate/basic.cpp.
extern template struct RecordForms<model::Size>;
extern template struct RecordForms<model::Roi>;
extern template struct RecordForms<model::ImagePoint>;

}  // namespace kestrum::records
