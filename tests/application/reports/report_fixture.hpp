// A small inspection and a small measurement set on 32 × 24 frames, with real engine results:
// ROI "Slot" sees a bright 4 × 4 block the reference lacks (ng), ROI "Edge" sees nothing (ok).
// Shared by the writer tests and the command tests that fill the stores directly.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "domain/reference_inspection/run_reference_inspection.hpp"
#include "model/report.hpp"

namespace kestrum::application::testing {

// The frame size is also written out in expected texts, such as "Frame: 32 x 24" and the 2304
// bytes (32 * 24 * 3) of the frame check, so a new size means changing those too.
inline constexpr std::uint32_t kWidth = 32;
inline constexpr std::uint32_t kHeight = 24;

inline std::vector<std::uint8_t> grey_frame(std::uint8_t level) {
  return std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 3, level);
}

// Slot covers x and y from 6 to 13, so the whole block lies inside it: 16 of its 64 pixels differ
// by 150 levels, which gives 25 percent. Edge starts at x = 20 and sees none of it.
inline std::vector<std::uint8_t> frame_with_block() {
  std::vector<std::uint8_t> rgb = grey_frame(100);
  for (std::uint32_t y = 8; y < 12; ++y) {
    for (std::uint32_t x = 8; x < 12; ++x) {
      // Pixels are three interleaved bytes, row by row: pixel (8, 8) starts at byte (8 * 32 + 8) *
      // 3 = 792.
      for (int c = 0; c < 3; ++c) rgb[(std::size_t{y} * kWidth + x) * 3 + c] = 250;
    }
  }
  return rgb;
}

// If the engine refuses the frames, the record keeps a default result and no error is raised here,
// so a test that relies on the outcome has to assert the decision first.
inline model::InspectionReportExportRequest inspection_record(const std::vector<std::uint8_t>& reference_rgb,
                                                              const std::vector<std::uint8_t>& current_rgb) {
  const std::vector<model::NamedRoi> rois{{"slot", "Slot", {6, 6, 8, 8}, false}, {"edge", "Edge", {20, 4, 8, 8}, false}};
  // A pixel counts as different above 40 levels and a ROI fails above 5 percent, so Slot at 25
  // percent is ng and Edge at 0 is ok.
  const model::ReferenceComparisonSettings comparison{5.0, 40, false};
  auto result = domain::run_reference_inspection(reference_rgb, current_rgb, kWidth, kHeight, rois, comparison,
                                                 model::AlignmentSettings{});
  model::InspectionReportExportRequest record;
  // The blanks at both ends and the non-ASCII letters let the writer tests see trimming and UTF-8
  // in one name.
  record.project_name = "  Line 3 检测  ";
  record.frame_source = "Synthetic camera";
  record.reference.id = "ref-1";
  record.reference.frame_size = {kWidth, kHeight};
  record.reference.raw_image_sha256 = std::string(64, 'a');
  record.reference.rois = rois;
  if (result) record.result = std::move(*result);
  // These ids are set after the move, which would otherwise overwrite them with the engine's
  // values.
  record.result.evidence_context_id = std::string(32, 'c');
  record.result.reference_id = "ref-1";
  record.include_pdf = record.include_csv = record.include_annotated_image = true;
  return record;
}

inline model::ManualMeasurementResult measured(std::string id, std::string label, model::ManualMeasurementGeometry geometry,
                                               model::ManualMeasurementMetrics metrics) {
  model::ManualMeasurementResult result;
  result.measurement_id = std::move(id);
  result.label = std::move(label);
  result.geometry = std::move(geometry);
  result.metrics = std::move(metrics);
  result.evidence_id = std::string(32, 'e');
  result.frame_source = "Synthetic camera";
  result.frame_hash = std::string(64, 'f');
  return result;
}

inline model::CalibrationInfo calibration() {
  // The points are 20 px apart and stand for 10 mm, hence 0.5 mm per pixel.
  return model::CalibrationInfo{{2, 20}, {22, 20}, 0.5, 10.0, 20.0, {kWidth, kHeight}, 7};
}

inline model::ManualMeasurementReportExportRequest measurement_record() {
  using G = model::ManualMeasurementGeometry;
  using M = model::ManualMeasurementMetrics;
  model::ManualMeasurementReportExportRequest record;
  record.project_name = "Line 3";
  record.frame_source = "Synthetic camera";
  record.frame_size = {kWidth, kHeight};
  record.calibration = calibration();
  // The metrics are typed in, not computed, and agree with geometry and calibration: 29 px * 0.5 =
  // 14.5 mm, and the circle through the three points has a radius of 4 px, or 2 mm. Tests address
  // these results by index and expect the line first.
  record.results = {
      measured("m1", "Gap", G{G::Line{{1, 1}, {30, 1}}}, M{M::Line{29.0, 14.5}}),
      measured("m2", "Pad", G{G::Rectangle{{4, 4, 25, 6}}}, M{M::Rectangle{25, 6, 150, 12.5, 3.0, 37.5}}),
      measured("m3", "Hole", G{G::Circle{{16, 8}, {20, 12}, {16, 16}}},
               M{M::Circle{16.0, 12.0, 4.0, 2.0, 4.0, 12.566, 12.566}}),
  };
  record.include_pdf = record.include_csv = record.include_annotated_image = true;
  return record;
}

}  // namespace kestrum::application::testing
