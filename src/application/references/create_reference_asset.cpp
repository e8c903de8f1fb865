// Reference creation: frame checks, then the ROIs in list order, then the new asset.
#include "application/references/create_reference_asset.hpp"

#include "application/references/reference_names.hpp"
#include "application/references/verify_reference_image_hash.hpp"
#include "base/trim_white_space.hpp"
#include "domain/roi/validate_roi.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application {

// Turns a capture into an asset record and hands both to the store. The store supplies the UUID
// source and the clock, the id decides the file paths, and the asset goes back to the caller only
// after the store's write has succeeded.
std::expected<model::ReferenceAsset, model::CommandError> create_reference_asset(const ReferenceCapture& capture,
                                                                                ReferenceStore& store) {
  using model::CommandError;
  if (capture.width == 0 || capture.height == 0) {
    return std::unexpected(
        CommandError{"reference_frame_size_invalid", "Reference frame size must be greater than zero."});
  }
  if (capture.jpeg.empty()) return std::unexpected(CommandError{"reference_frame_empty", "Reference frame image is empty."});
  // The first ROI that fails ends the call with the validator's own code and message; an empty
  // list passes.
  for (const model::NamedRoi& roi : capture.rois) {
    if (auto inside = domain::validate_roi(roi.rect, capture.width, capture.height); !inside) {
      return std::unexpected(CommandError{inside.error().code, inside.error().message});
    }
  }
  // Hashed over the same bytes that go to the store, because FileReferenceStore::write computes
  // the hash check again and refuses a pair that disagrees.
  auto identity = content_identity(capture.jpeg);
  if (!identity) {
    return std::unexpected(CommandError{"reference_write_failed",
                                       "Unable to compute the reference image identity: " + identity.error().reason});
  }

  model::ReferenceAsset asset;
  // The id has to be set first: the three relative paths below are built from it, and the file
  // store compares them with the same function's result.
  asset.id = std::string(kReferenceIdPrefix) + platform::uuid_simple_hex(store.uuids().new_v4());
  asset.created_at_ms = store.clock().wall_clock_ms();
  asset.camera_name = std::string(base::trim_white_space(capture.camera_name));
  asset.requested_resolution = std::string(base::trim_white_space(capture.requested_resolution));
  // Taken from the capture, not from the JPEG; a later read compares it with the size in the JPEG
  // header.
  asset.frame_size = model::Size{capture.width, capture.height};
  asset.raw_image_relative_path = reference_relative_path(asset.id, kReferenceRawFile);
  asset.raw_image_sha256 = std::move(*identity);
  asset.annotated_image_relative_path = reference_relative_path(asset.id, kReferenceAnnotatedFile);
  asset.metadata_relative_path = reference_relative_path(asset.id, kReferenceMetadataFile);
  asset.rois = capture.rois;
  if (auto written = store.write(asset, capture.jpeg); !written) return std::unexpected(std::move(written.error()));
  return asset;
}

}  // namespace kestrum::application
