// Fixtures of the reference tests: a small real JPEG frame, ROIs, and a store over the
// in-memory disk of the crash model behind the fault port, with counting UUIDs and a fixed
// clock, so every id, time and failing step is known.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "application/references/create_reference_asset.hpp"
#include "application/references/file_reference_store.hpp"
#include "camera_backend/jpeg/forged_jpeg.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application::testing {

inline constexpr std::uint32_t kFrameWidth = 64;
inline constexpr std::uint32_t kFrameHeight = 48;
inline constexpr std::uint64_t kCaptureTime = 1'700'000'000'123;

inline model::NamedRoi named_roi(std::string id, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return model::NamedRoi{id, "ROI " + id, model::Roi{x, y, w, h}, false};
}

inline std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
inline std::vector<std::uint8_t> as_bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct StoreFixture {
  platform::CrashModelFileSystem disk;
  platform::FaultInjectingFileSystem faults{disk};
  platform::SequenceUuidSource uuids;
  platform::FixedClock clock{kCaptureTime};
  platform::Path root = "/data/references";
  FileReferenceStore store{root, platform::DurablePorts{faults, uuids}, clock};
  std::vector<std::uint8_t> jpeg = kestrum::testing::gradient_jpeg(kFrameWidth, kFrameHeight);

  ReferenceCapture capture(std::vector<model::NamedRoi> rois = {named_roi("a", 2, 3, 10, 8)}) const {
    return ReferenceCapture{"Synthetic camera", "64 x 48", std::move(rois), kFrameWidth, kFrameHeight, jpeg};
  }
  // The names directly under the references root, sorted.
  std::vector<std::string> folders() {
    std::vector<std::string> names;
    if (auto entries = disk.list_directory(root)) {
      for (const auto& entry : *entries) names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> files_of(const std::string& id) {
    std::vector<std::string> names;
    if (auto entries = disk.list_directory(root / id)) {
      for (const auto& entry : *entries) names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The id the n-th UUID of a SequenceUuidSource gives a reference.
inline std::string nth_reference_id(std::uint64_t n) {
  return "reference-" + platform::uuid_simple_hex(platform::SequenceUuidSource::nth(n));
}

}  // namespace kestrum::application::testing
