// JSON forms of the reference records: the stored reference asset ("reference_meta.json",
// and the reference member of recipes, projects, requests and report documents) and the
// capture request. Reading accepts any id, path and hash text; the reference store checks
// them.
#pragma once

#include <string_view>

#include "model/reference.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"
#include "records/inspection.hpp"

namespace kestrum::records {

template <>
struct Describe<model::ReferenceAsset> {
  using R = model::ReferenceAsset;
  static constexpr std::string_view name = "ReferenceAsset";
  static constexpr auto members = MemberList{
      required("id", &R::id),
      required("createdAtMs", &R::created_at_ms),
      defaulted("cameraName", &R::camera_name),
      defaulted("requestedResolution", &R::requested_resolution),
      required("frameSize", &R::frame_size),
      required("rawImageRelativePath", &R::raw_image_relative_path),
      defaulted("rawImageSha256", &R::raw_image_sha256),
      none_able("annotatedImageRelativePath", &R::annotated_image_relative_path),
      none_able("metadataRelativePath", &R::metadata_relative_path),
      defaulted("rois", &R::rois)};
};

template <>
struct Describe<model::ReferenceCaptureRequest> {
  using R = model::ReferenceCaptureRequest;
  static constexpr std::string_view name = "ReferenceCaptureRequest";
  static constexpr auto members =
      MemberList{required("cameraName", &R::camera_name),
                 required("requestedResolution", &R::requested_resolution),
                 required("rois", &R::rois)};
};

// Compiled once, in records/instantiate/reference.cpp.
extern template struct RecordForms<model::ReferenceAsset>;
extern template struct RecordForms<model::ReferenceCaptureRequest>;

}  // namespace kestrum::records
