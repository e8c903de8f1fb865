// Edge pair comparison and grading (see pair_judgement.hpp).
#include "domain/auto_measurement/pair_judgement.hpp"

#include <algorithm>
#include <cmath>

#include "domain/auto_measurement/saturating_count.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using model::AutoMeasurementQualityLevel;

// Measures how well two fitted lines belong together and turns that into a grade and a message.
// compare_edge_lines takes its figures first and only then levels the slopes and, for nearly equal
// ranges, trims both lines to the shared part. judge_edge_pair changes neither line and takes the
// comparison as an argument, so the comparison has to be made beforehand; once overlapping lines
// are levelled, it alone still holds their fitted angle difference.
constexpr const char* kNoStablePair = "No stable edge pair found.";

const char* level_message(AutoMeasurementQualityLevel level) {
  switch (level) {
    case AutoMeasurementQualityLevel::Good: return "Edge pair is stable.";
    case AutoMeasurementQualityLevel::Fair: return "Edge pair is usable; review Search ROI and lighting.";
    case AutoMeasurementQualityLevel::Poor: return "Edge pair is unstable. Adjust Search ROI or lighting.";
    case AutoMeasurementQualityLevel::Invalid: break;
  }
  return kNoStablePair;
}

// Inclination from horizontal, in [0, 90], ignoring the line's orientation.
double inclination(double angle_degrees) {
  // fmod keeps the sign of its input, so negative angles are shifted up by 180: -170 becomes 10,
  // and 135 folds to 45.
  double a = std::fmod(angle_degrees, 180.0);
  if (a < 0.0) a += 180.0;
  return std::min(a, 180.0 - a);
}

}  // namespace

EdgeLineComparison compare_edge_lines(FittedEdgeLine& a, FittedEdgeLine& b, bool vertical, const model::Roi& roi) {
  const double extent = static_cast<double>(vertical ? roi.width : roi.height);
  // Interior pixels 1 to extent - 2 span extent - 3, so 100 pixels allow a line of 97. The floor
  // of 1 keeps tiny regions from causing a division by zero.
  const double longest = std::max(std::max(extent - 3.0, 0.0), 1.0);
  const double low = std::max(a.range_start, b.range_start);
  const double high = std::min(a.range_end, b.range_end);
  const double overlap = std::max(high - low, 0.0);

  EdgeLineComparison result;
  result.coverage = std::min(1.0, overlap / longest);
  // The ratio is taken against the shorter line, the coverage against the region. Ranges 10 to 90
  // and 30 to 100 overlap by 60: the ratio is 60 / 70 = 0.86, and in a region of 100 the coverage
  // is 60 / 97 = 0.62.
  const double shorter = std::min(a.range_end - a.range_start, b.range_end - b.range_start);
  result.overlap_ratio = std::min(1.0, overlap / std::max(shorter, 1.0));
  const double r = std::fmod(std::fabs(a.angle_degrees - b.angle_degrees), 180.0);
  // Lines have no orientation, so 89 and -89 degrees differ by 2, not 178.
  result.angle_difference = std::min(r, 180.0 - r);

  if (overlap > 0.0) {
    const double v = (low + high) / 2.0;
    const double u = (a.slope + b.slope) / 2.0;
    // Turns each line about its own value at the middle of the shared range, so the gap there is
    // kept. With a middle of 50, slopes 0.02 and 0.04 and intercepts 10 and 60, the lines pass
    // through 11 and 62; both get slope 0.03, with intercepts 9.5 and 60.5. The value must be read
    // before the slope is overwritten.
    for (FittedEdgeLine* line : {&a, &b}) {
      const double w = line->slope * v + line->intercept;
      line->slope = u;
      line->intercept = w - v * u;
      line->position = w;
      recompute_line_ends(*line, vertical);
    }
    // Ranges are trimmed only if both their starts and their ends nearly agree, within 5 percent
    // of the longest line but at least 2 pixels: 4.85 for a length of 97. Otherwise each line
    // keeps its own extent.
    const double tolerance = std::max(0.05 * longest, 2.0);
    if (std::fabs(a.range_start - b.range_start) <= tolerance && std::fabs(a.range_end - b.range_end) <= tolerance) {
      for (FittedEdgeLine* line : {&a, &b}) {
        line->range_start = low;
        line->range_end = high;
        line->position = std::fma(line->slope, v, line->intercept);
        recompute_line_ends(*line, vertical);
      }
    }
  }
  return result;
}

model::AutoMeasurementQuality judge_edge_pair(const std::optional<FittedEdgeLine>& first,
                                              const std::optional<FittedEdgeLine>& second,
                                              const std::optional<EdgeLineComparison>& comparison,
                                              model::AutoMeasurementToolType tool_type, std::uint64_t first_band_count,
                                              std::uint64_t second_band_count, std::uint32_t minimum_points_per_band) {
  // Every member is set here, whatever the record's own defaults are.
  model::AutoMeasurementQuality quality;
  quality.score = 0.0;
  quality.point_count = 0;
  quality.support_ratio = 0.0;
  quality.residual_pixels = std::nullopt;
  quality.coverage = std::nullopt;
  model::AutoMeasurementEdgePairQuality pair;
  pair.edge_a_present = false;
  pair.edge_b_present = false;
  pair.edge_a_score = 0.0;
  pair.edge_b_score = 0.0;
  pair.edge_a_point_count = 0;
  pair.edge_b_point_count = 0;
  pair.edge_a_outlier_ratio = 1.0;
  pair.edge_b_outlier_ratio = 1.0;

  if (!first && !second) {
    quality.level = AutoMeasurementQualityLevel::Invalid;
    quality.message = kNoStablePair;
    pair.edge_a_outlier_ratio = 1.0;
    pair.edge_b_outlier_ratio = 1.0;
    // With no fit there are no inliers, so the raw band counts are reported.
    pair.edge_a_point_count = saturate_u32(first_band_count);
    pair.edge_b_point_count = saturate_u32(second_band_count);
    quality.point_count = saturating_add_u32(pair.edge_a_point_count, pair.edge_b_point_count);
    quality.edge_pair = pair;
    return quality;
  }

  if (!first || !second) {
    // The fitted edge reports its inliers and the missing one its raw point count, so the total
    // mixes both kinds. The overall score stays 0 even if the present edge scored well.
    const FittedEdgeLine& present = first ? *first : *second;
    quality.level = AutoMeasurementQualityLevel::Invalid;
    quality.message = "Only one edge found.";
    quality.residual_pixels = present.residual_pixels;
    pair.edge_a_present = first.has_value();
    pair.edge_b_present = second.has_value();
    if (first) {
      pair.edge_a_score = first->confidence;
      pair.edge_a_outlier_ratio = first->outlier_ratio;
      pair.edge_a_point_count = first->inlier_count;
      pair.edge_b_outlier_ratio = 1.0;
      pair.edge_b_point_count = saturate_u32(second_band_count);
    } else {
      pair.edge_a_outlier_ratio = 1.0;
      pair.edge_a_point_count = saturate_u32(first_band_count);
      pair.edge_b_score = second->confidence;
      pair.edge_b_outlier_ratio = second->outlier_ratio;
      pair.edge_b_point_count = second->inlier_count;
    }
    quality.point_count = saturating_add_u32(pair.edge_a_point_count, pair.edge_b_point_count);
    quality.edge_pair = pair;
    return quality;
  }

  const FittedEdgeLine& a = *first;
  const FittedEdgeLine& b = *second;
  const bool too_few = a.inlier_count < minimum_points_per_band || b.inlier_count < minimum_points_per_band;
  const double incl_a = inclination(a.angle_degrees);
  const double incl_b = inclination(b.angle_degrees);
  bool orientation_fault = false;
  // Exactly 45 degrees passes for both tools. The negated form also makes an angle that is not a
  // number a fault.
  if (tool_type == model::AutoMeasurementToolType::Width) orientation_fault = !(incl_a >= 45.0 && incl_b >= 45.0);
  if (tool_type == model::AutoMeasurementToolType::Height) orientation_fault = !(incl_a <= 45.0 && incl_b <= 45.0);
  bool rejected = false;
  bool not_stable = false;
  if (comparison) {
    // Two strictness steps: an overlap of 0.7 at 1 degree is merely not stable, while 0.5 is
    // rejected. Without a comparison neither flag is set.
    rejected = comparison->overlap_ratio < 0.6 || comparison->angle_difference > 8.0;
    not_stable = comparison->overlap_ratio < 0.85 || comparison->angle_difference > 3.0;
  }
  const double score = std::clamp((a.confidence + b.confidence) / 2.0, 0.0, 1.0);

  AutoMeasurementQualityLevel level;
  if (too_few) {
    level = AutoMeasurementQualityLevel::Poor;
  } else if (score >= 0.75) {
    // Instability lowers only this top grade: 0.8 drops from Good to Fair, while 0.6 is Fair
    // either way.
    level = not_stable ? AutoMeasurementQualityLevel::Fair : AutoMeasurementQualityLevel::Good;
  } else if (score >= 0.5) {
    level = AutoMeasurementQualityLevel::Fair;
  } else if (score >= 0.25) {
    level = AutoMeasurementQualityLevel::Poor;
  } else {
    level = AutoMeasurementQualityLevel::Invalid;
  }
  // Applied after the score grading so that it overrides any level, including Invalid: a score of
  // 0.1 with an orientation fault ends as Poor.
  if (orientation_fault || rejected) level = AutoMeasurementQualityLevel::Poor;

  // One cause is named, in a fixed order of precedence: too few points, orientation, angle,
  // overlap. A pair 10 degrees apart with an overlap of 0.5 is reported as not parallel.
  const char* message;
  if (too_few) {
    message = "Not enough points on one edge.";
  } else if (orientation_fault && tool_type == model::AutoMeasurementToolType::Width) {
    message = "Width requires edges at least 45 degrees from horizontal.";
  } else if (orientation_fault && tool_type == model::AutoMeasurementToolType::Height) {
    message = "Height requires edges at most 45 degrees from horizontal.";
  } else if (!comparison) {
    message = level_message(level);
  } else if (comparison->angle_difference > 8.0) {
    message = "Detected edges are not parallel enough.";
  } else if (comparison->overlap_ratio < 0.6) {
    message = "Detected edges do not share enough overlapping support.";
  } else {
    message = level_message(level);
  }

  quality.level = level;
  quality.score = score;
  quality.message = message;
  // The weaker edge decides: outlier ratios of 0.1 and 0.3 give 0.7.
  quality.support_ratio = std::min(1.0 - a.outlier_ratio, 1.0 - b.outlier_ratio);
  quality.residual_pixels = (a.residual_pixels + b.residual_pixels) / 2.0;
  if (comparison) quality.coverage = comparison->coverage;
  quality.point_count = saturating_add_u32(a.inlier_count, b.inlier_count);
  pair.edge_a_present = true;
  pair.edge_b_present = true;
  pair.edge_a_score = a.confidence;
  pair.edge_b_score = b.confidence;
  pair.edge_a_point_count = a.inlier_count;
  pair.edge_b_point_count = b.inlier_count;
  pair.edge_a_outlier_ratio = a.outlier_ratio;
  pair.edge_b_outlier_ratio = b.outlier_ratio;
  quality.edge_pair = pair;
  return quality;
}

}  // namespace kestrum::domain::auto_measurement
