// Grey statistics of a Search ROI for the quality guidance: mean, extremes, standard
// deviation, the share of near-white pixels, the mean Sobel magnitude and the variance of the
// 4-neighbour Laplacian over the interior. Refuses nothing; the ROI must lie inside the frame.
#pragma once

#include <cstdint>
#include <span>

#include "model/geometry.hpp"
#include "domain/simd/simd_level.hpp"

namespace kestrum::domain::auto_measurement {

struct RoiGreyStatistics {
  double pixel_count = 0.0;
  double mean = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  double range = 0.0;
  double standard_deviation = 0.0;
  double near_white_ratio = 0.0;
  double edge_strength = 0.0;
  double sharpness = 0.0;
};

// The ROI must lie inside the frame; the gradient and Laplacian terms need at least 3 × 3
// pixels and stay 0 below that. `level` picks the SIMD path of the square roots; every level
// gives the same statistics.
RoiGreyStatistics compute_roi_grey_statistics(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                              const model::Roi& roi, SimdLevel level = SimdLevel::best);

}  // namespace kestrum::domain::auto_measurement
