// The reference records: the stored reference asset (raw image, annotated copy and metadata
// of one captured frame) and the request that captures a new one. Plain values; ids, paths
// and hashes are checked by the reference store, never here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/geometry.hpp"
#include "model/inspection.hpp"

namespace kestrum::model {

struct ReferenceAsset {
  std::string id;
  std::uint64_t created_at_ms = 0;
  std::string camera_name;
  std::string requested_resolution;
  Size frame_size;
  std::string raw_image_relative_path;
  std::string raw_image_sha256;  // 64 lower-case hex digits for a new capture; may be empty when read
  std::optional<std::string> annotated_image_relative_path;
  std::optional<std::string> metadata_relative_path;
  std::vector<NamedRoi> rois;
  friend bool operator==(const ReferenceAsset&, const ReferenceAsset&) = default;
};

struct ReferenceCaptureRequest {
  std::string camera_name;
  std::string requested_resolution;
  std::vector<NamedRoi> rois;
  friend bool operator==(const ReferenceCaptureRequest&, const ReferenceCaptureRequest&) = default;
};

}  // namespace kestrum::model
