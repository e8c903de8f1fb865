// Compares the two fitted lines of an edge pair (common range, overlap, angle difference),
// makes overlapping lines exactly parallel, and grades the pair into a quality record.
// Refuses nothing: missing lines, disjoint ranges and broken orientation rules become grades.
#pragma once

#include <cstdint>
#include <optional>

#include "domain/auto_measurement/line_fit.hpp"
#include "model/auto_measurement.hpp"

namespace kestrum::domain::auto_measurement {

struct EdgeLineComparison {
  double coverage = 0.0;
  double overlap_ratio = 0.0;
  double angle_difference = 0.0;
};

// Rewrites both lines in place when their ranges overlap; the figures describe the lines as
// they were fitted.
EdgeLineComparison compare_edge_lines(FittedEdgeLine& first, FittedEdgeLine& second, bool vertical, const model::Roi& roi);

model::AutoMeasurementQuality judge_edge_pair(const std::optional<FittedEdgeLine>& first,
                                              const std::optional<FittedEdgeLine>& second,
                                              const std::optional<EdgeLineComparison>& comparison,
                                              model::AutoMeasurementToolType tool_type, std::uint64_t first_band_count,
                                              std::uint64_t second_band_count, std::uint32_t minimum_points_per_band);

}  // namespace kestrum::domain::auto_measurement
