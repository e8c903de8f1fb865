// A new reference from a captured frame: checks the frame and the ROIs, names the reference
// ("reference-" and a new UUID), stamps its creation time and its SHA-256 content identity,
// and has the store write its files. Nothing is written before every check has passed.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "application/references/reference_store.hpp"
#include "model/command_error.hpp"
#include "model/inspection.hpp"
#include "model/reference.hpp"

namespace kestrum::application {

struct ReferenceCapture {
  std::string camera_name;
  std::string requested_resolution;
  std::vector<model::NamedRoi> rois;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> jpeg;  // the frame's JPEG bytes exactly as captured
};

std::expected<model::ReferenceAsset, model::CommandError> create_reference_asset(const ReferenceCapture& capture,
                                                                                ReferenceStore& store);

}  // namespace kestrum::application
