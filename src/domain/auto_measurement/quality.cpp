// ROI and image quality with guidance (see quality.hpp). The thresholds, their order and
// their texts are rule tables below; each table row is one rule a reviewer can check.
#include "domain/auto_measurement/quality.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "domain/auto_measurement/confidence.hpp"
#include "domain/auto_measurement/edge_settings.hpp"
#include "domain/auto_measurement/tool_result.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using Status = model::AutoMeasurementDiagnosticStatus;
using model::AutoMeasurementQualityLevel;
using model::AutoMeasurementResultStatus;
using model::AutoMeasurementToolType;

// Turns the grey statistics of a Search ROI and a finished tool result into three verdicts: ROI
// quality, image quality and ROI guidance. The last function is the entry that joins them: it
// checks the ROI, computes the statistics once, runs the three evaluators and feeds their statuses
// into confidence and then trustworthiness. The rule tables are walked in different ways, so row
// order is behaviour: later ROI quality rows overwrite earlier ones, the message and guidance
// tables stop at the first match, and the image parts are judged independently. Nothing is kept
// between calls.
constexpr const char* kFixValidRoi = "Create or fix a valid Search ROI before evaluating measurement quality.";

enum class ToolGroup { Edge, Circle, Rectangle };

// A type other than the two named here falls into Edge, and so gets the edge texts, the smaller
// size limits and the direction-based shape check.
ToolGroup tool_group(AutoMeasurementToolType type) {
  if (type == AutoMeasurementToolType::RectangleWidthHeight) return ToolGroup::Rectangle;
  if (type == AutoMeasurementToolType::CircleDiameter) return ToolGroup::Circle;
  return ToolGroup::Edge;
}

// ---- ROI quality ------------------------------------------------------------------------

struct RoiQualityContext {
  // The references point at the arguments of evaluate_roi_quality, so a context must not outlive
  // that call.
  const RoiGreyStatistics& stats;
  const model::AutoMeasurementQuality& quality;
  const model::AutoMeasurementToolResult& result;
  double minimum_points;
  // Verdict so far, rewritten after each applying row. Later rows read it through not_poor, which
  // makes this table depend on its order.
  Status current;
};

struct RoiQualityRule {
  // A plain function pointer, so a rule cannot capture anything; whatever it needs has to come
  // through the context.
  bool (*applies)(const RoiQualityContext&);
  Status status;
  const char* reason;
  // Set where a later row must not replace the reason, as with a missing edge that would otherwise
  // be reported as general poor quality.
  bool final;
};

// Null when the result carries no edge pair. The pair rules test for that first, so they are
// skipped for such results.
const model::AutoMeasurementEdgePairQuality* pair_of(const RoiQualityContext& c) {
  return c.quality.edge_pair ? &*c.quality.edge_pair : nullptr;
}
// Also the null guard for rules that dereference pair_of, so it must stand first in their
// conditions.
bool both_edges(const RoiQualityContext& c) {
  const auto* p = pair_of(c);
  return p && p->edge_a_present && p->edge_b_present;
}
// Guards the Warning rows that could otherwise soften an earlier Poor, since an applying row
// replaces the verdict whatever its severity.
bool not_poor(const RoiQualityContext& c) { return c.current != Status::Poor; }
// Shared by the overexposed row and, negated, by the bright row, so the two cannot both apply and
// Warning cannot overwrite Poor.
bool overexposed(const RoiQualityContext& c) { return c.stats.mean > 250.0 || c.stats.near_white_ratio > 0.6; }

// Each applying row replaces the current verdict; a final row ends the sequence.
constexpr RoiQualityRule kRoiQualityRules[] = {
    {[](const RoiQualityContext& c) { return c.stats.mean < 10.0; }, Status::Poor, "ROI is too dark.", false},
    {[](const RoiQualityContext& c) { return c.stats.mean >= 10.0 && c.stats.mean < 25.0; }, Status::Warning,
     "ROI is slightly dark.", false},
    {[](const RoiQualityContext& c) { return c.stats.mean >= 25.0; }, Status::Good,
     "ROI brightness, contrast, and detected feature quality look suitable.", false},
    {overexposed, Status::Poor, "ROI is overexposed.", false},
    {[](const RoiQualityContext& c) {
       // The lower bound on the mean keeps this Warning from replacing the too-dark Poor. With a
       // mean of 248 and a near-white ratio of 0.3 the ROI is not overexposed, but 248 > 245 makes
       // it bright.
       return !overexposed(c) && c.stats.mean >= 10.0 && (c.stats.near_white_ratio > 0.4 || c.stats.mean > 245.0);
     },
     Status::Warning, "ROI is bright.", false},
    {[](const RoiQualityContext& c) { return c.stats.range < 15.0; }, Status::Poor, "ROI contrast is too low.", false},
    {[](const RoiQualityContext& c) { return c.stats.range >= 15.0 && c.stats.range < 30.0 && not_poor(c); },
     Status::Warning, "ROI contrast is low.", false},
    {[](const RoiQualityContext& c) {
       // True when exactly one of the two flags is set; both missing is left to the next row,
       // which has its own reason.
       const auto* p = pair_of(c);
       return p && (p->edge_a_present != p->edge_b_present);
     },
     Status::Poor, "Only one edge was found.", true},
    {[](const RoiQualityContext& c) {
       // With this row and the one before being final, a pair that reaches the later rows has both
       // edges.
       const auto* p = pair_of(c);
       return p && !p->edge_a_present && !p->edge_b_present;
     },
     Status::Poor, "Edge pair was not found.", true},
    {[](const RoiQualityContext& c) {
       // One short band is enough to fail. Because the row is final, later rows can rely on both
       // counts reaching the minimum.
       return both_edges(c) && (pair_of(c)->edge_a_point_count < c.minimum_points ||
                                pair_of(c)->edge_b_point_count < c.minimum_points);
     },
     Status::Poor, "Not enough edge points were found.", true},
    {[](const RoiQualityContext& c) {
       // The limit is strict: a ratio of exactly 0.6 passes on to the next row and becomes a
       // Warning there.
       return both_edges(c) && (pair_of(c)->edge_a_outlier_ratio > 0.6 || pair_of(c)->edge_b_outlier_ratio > 0.6);
     },
     Status::Poor, "Edge points are unstable.", true},
    {[](const RoiQualityContext& c) {
       // Covers ratios above 0.5 up to 0.6, since larger ones have already ended the walk. A ratio
       // of 0.55 gives Warning, unless the verdict is already Poor, in which case the earlier
       // reason stays.
       return both_edges(c) && not_poor(c) &&
              (pair_of(c)->edge_a_outlier_ratio > 0.5 || pair_of(c)->edge_b_outlier_ratio > 0.5);
     },
     Status::Warning, "Edge points are unstable.", false},
    {[](const RoiQualityContext& c) {
       // Has no not_poor guard, so it also replaces the reason of an earlier Poor: a mean of 8
       // together with a Poor level reports the feature quality, not the darkness.
       return c.quality.level == AutoMeasurementQualityLevel::Poor ||
              c.quality.level == AutoMeasurementQualityLevel::Invalid;
     },
     Status::Poor, "Detected feature quality is poor.", false},
    {[](const RoiQualityContext& c) { return c.quality.level == AutoMeasurementQualityLevel::Fair && not_poor(c); },
     Status::Warning, "Detected feature quality needs attention.", false},
    {[](const RoiQualityContext& c) {
       // Leaves before the counts are read, because pair_of may be null here.
       if (!both_edges(c) || !not_poor(c)) return false;
       const double a = pair_of(c)->edge_a_point_count;
       const double b = pair_of(c)->edge_b_point_count;
       const double larger = std::max(a, b);
       // With a minimum of 5, counts of 24 and 5 give 5 / 24 = 0.21 and a Warning, while 20 and 5
       // give exactly 0.25 and pass.
       return larger >= 4.0 * c.minimum_points && std::min(a, b) / larger < 0.25;
     },
     Status::Warning, "Edge balance needs attention.", false},
    {[](const RoiQualityContext& c) {
       // Needs both a listed status and an empty value list; a Warning result that still delivered
       // values is not treated as failed. As the last row, it has the final say on the reason.
       const auto s = c.result.status;
       return c.result.values.empty() && (s == AutoMeasurementResultStatus::NotSupported ||
                                          s == AutoMeasurementResultStatus::Warning ||
                                          s == AutoMeasurementResultStatus::Error);
     },
     Status::Poor, "Measurement failed under the current setup.", false},
};

// Depends on the final status alone, while the reason names the rule. Statuses without a case
// share the ready text; the ROI rules yield only Poor, Warning and Good.
const char* roi_quality_message(Status status) {
  switch (status) {
    case Status::Poor: return "Adjust Search ROI.";
    case Status::Warning: return "Confirm target edges.";
    default: break;
  }
  return "Ready to measure.";
}

// ---- Image quality ----------------------------------------------------------------------

struct ImagePartRule {
  // Names the field that the row fills, so one loop can write all the part statuses.
  Status model::AutoMeasurementImageQuality::*member;
  bool (*poor)(const RoiGreyStatistics&);
  // Consulted only after poor has said no, so its range may include the poor one: a mean of 8
  // meets both tests and is Poor.
  bool (*warning)(const RoiGreyStatistics&);
};

// These limits are separate from the ROI quality ones and differ in places. With a near-white
// ratio of 0.62 and a mid-range mean, the ROI is Poor (above 0.6) but the brightness part is only
// a Warning (not above 0.65).
constexpr ImagePartRule kImagePartRules[] = {
    {&model::AutoMeasurementImageQuality::brightness_status,
     [](const RoiGreyStatistics& s) { return s.mean < 10.0 || s.near_white_ratio > 0.65 || s.mean > 250.0; },
     [](const RoiGreyStatistics& s) { return s.mean < 25.0 || s.near_white_ratio > 0.4 || s.mean > 240.0; }},
    {&model::AutoMeasurementImageQuality::contrast_status,
     [](const RoiGreyStatistics& s) { return s.standard_deviation < 4.0; },
     [](const RoiGreyStatistics& s) { return s.standard_deviation < 12.0; }},
    {&model::AutoMeasurementImageQuality::edge_strength_status,
     [](const RoiGreyStatistics& s) { return s.edge_strength < 2.0; },
     [](const RoiGreyStatistics& s) { return s.edge_strength < 7.0; }},
    {&model::AutoMeasurementImageQuality::sharpness_status, [](const RoiGreyStatistics& s) { return s.sharpness < 3.0; },
     [](const RoiGreyStatistics& s) { return s.sharpness < 12.0; }},
};

// The limits match the warning limits of the parts, so Poor and Warning share a text: means of 5
// and 20 both read as too dark. The last row accepts everything, which guarantees a message.
struct ImageMessageRule {
  bool (*applies)(const RoiGreyStatistics&);
  const char* rectangle_message;
  const char* other_message;
};

// First match; the messages follow these thresholds, not the part statuses.
constexpr ImageMessageRule kImageMessageRules[] = {
    {[](const RoiGreyStatistics& s) { return s.mean < 25.0; }, "ROI is too dark. Improve lighting or exposure.",
     "ROI is too dark. Improve lighting or exposure."},
    {[](const RoiGreyStatistics& s) { return s.mean > 240.0 || s.near_white_ratio > 0.4; },
     "ROI may be overexposed. Reduce glare or brightness.", "ROI may be overexposed. Reduce glare or brightness."},
    {[](const RoiGreyStatistics& s) { return s.standard_deviation < 12.0; },
     "ROI contrast is low. Improve lighting, focus, or background.",
     "ROI contrast is low. Improve lighting, focus, or background."},
    {[](const RoiGreyStatistics& s) { return s.edge_strength < 7.0 || s.sharpness < 12.0; },
     "Boundary appears weak or soft. Check focus, lighting, or ROI.",
     "Edge appears weak or soft. Check focus, lighting, or ROI position."},
    {[](const RoiGreyStatistics&) { return true; }, "Image quality looks suitable for Width / Height measurement.",
     "Image quality looks suitable for measurement."},
};

// ---- ROI guidance -----------------------------------------------------------------------

struct GuidanceRule {
  // Reads the part statuses rather than measurements, so all of them must be set before the table
  // is walked.
  bool (*applies)(const model::AutoMeasurementRoiGuidance&);
  Status status;
  const char* edge_message;
  const char* circle_message;
  const char* rectangle_message;
};

// Order is priority: a small ROI hides a boundary or coverage hint. Only the first row yields
// Poor, so position, coverage and shape can lower the guidance no further than Warning. A coverage
// status of NotEvaluated matches no row and does not prevent Good.
constexpr GuidanceRule kGuidanceRules[] = {
    {[](const model::AutoMeasurementRoiGuidance& g) { return g.size_status == Status::Poor; }, Status::Poor,
     "ROI may be too small for stable measurement. Draw a larger Search ROI.",
     "ROI may be too small for stable measurement. Draw a larger Search ROI.",
     "ROI may be too small for stable Width / Height measurement."},
    {[](const model::AutoMeasurementRoiGuidance& g) { return g.size_status == Status::Warning; }, Status::Warning,
     "ROI may be small. Use a larger ROI if measurement is unstable.",
     "ROI may be small. Use a larger ROI if measurement is unstable.",
     "ROI may be small. Use a larger ROI if measurement is unstable."},
    {[](const model::AutoMeasurementRoiGuidance& g) { return g.boundary_status == Status::Warning; }, Status::Warning,
     "ROI is close to the frame edge. Keep the target away from the image boundary.",
     "ROI is close to the frame edge. Keep the target away from the image boundary.",
     "ROI is close to the frame edge. Keep the target away from the image boundary."},
    {[](const model::AutoMeasurementRoiGuidance& g) { return g.coverage_status == Status::Warning; }, Status::Warning,
     "Detected edge is close to the ROI boundary. Include more area around the edge.",
     "Detected circle is close to the ROI boundary. Include more area around the circle.",
     "ROI may be too tight. Include more area around the object."},
    {[](const model::AutoMeasurementRoiGuidance& g) { return g.shape_status == Status::Warning; }, Status::Warning,
     "ROI shape may be narrow for the selected search direction.", "ROI should fully cover the circular edge.",
     "ROI shape may be narrow for the selected search direction."},
    {[](const model::AutoMeasurementRoiGuidance&) { return true; }, Status::Good,
     "ROI looks suitable for this measurement.", "ROI looks suitable for this measurement.",
     "ROI looks suitable for Width / Height measurement."},
};

// Edge leaves the switch and shares the final return, so every path yields a text.
const char* message_for_group(const GuidanceRule& rule, ToolGroup group) {
  switch (group) {
    case ToolGroup::Circle: return rule.circle_message;
    case ToolGroup::Rectangle: return rule.rectangle_message;
    case ToolGroup::Edge: break;
  }
  return rule.edge_message;
}

// Minimum of the terms that are numbers; none when every term is NaN.
std::optional<double> min_of_numbers(std::initializer_list<double> terms) {
  std::optional<double> best;
  for (double t : terms) {
    // A NaN taken as the first best would stay, because no comparison with it is true. Skipping it
    // makes {NaN, 4, 2} give 2.
    if (std::isnan(t)) continue;
    if (!best || t < *best) best = t;
  }
  return best;
}

// Both numbers are in pixels. An empty clearance means the target's distance to the ROI border is
// unknown, and the threshold then has no meaning.
struct TargetClearance {
  std::optional<double> clearance;
  double threshold = 0.0;
};

// Finds the smallest distance from the detected target to the ROI sides, and the limit at which it
// counts as too close. The value turns negative when the target reaches outside the ROI. `s` is
// the shorter ROI side and matters only for rectangles.
TargetClearance target_clearance(const model::AutoMeasurementGeometry& geometry, const model::Roi& rect, double s) {
  const double x = rect.x;
  const double y = rect.y;
  const double w = rect.width;
  const double h = rect.height;
  if (const auto* pair = std::get_if<model::AutoMeasurementGeometryEdgePair>(&geometry.value)) {
    // Positions are taken along y only for Vertical; any other direction uses x.
    const bool along_y = pair->direction == model::AutoMeasurementDirection::Vertical;
    const double start = along_y ? y : x;
    const double end = along_y ? y + h : x + w;
    const double first = pair->first_position;
    const double second = pair->second_position;
    // Both positions are measured against both ends, so their order does not matter. For an ROI
    // with x 100 and width 400, positions 104 and 300 give 4, 396, 200 and 200: the clearance is 4
    // and the limit 0.015 * 400 = 6, which is too close. The 3 pixel floor takes over for spans
    // below 200.
    return {min_of_numbers({first - start, end - first, second - start, end - second}),
            std::max(0.015 * (end - start), 3.0)};
  }
  if (const auto* circle = std::get_if<model::AutoMeasurementGeometryCircle>(&geometry.value)) {
    const double cx = circle->center_x;
    const double cy = circle->center_y;
    const double r = circle->radius_pixels;
    // Measures from the rim, not the centre, to each side. The limit grows with the radius: 8
    // pixels at radius 100, and the 3 pixel floor below 37.5.
    return {min_of_numbers({cx - r - x, cy - r - y, (x + w) - cx - r, (y + h) - cy - r}), std::max(0.08 * r, 3.0)};
  }
  if (const auto* rectangle = std::get_if<model::AutoMeasurementGeometryRectangle>(&geometry.value)) {
    // The margin scales with the shorter ROI side, not with the object; the floor holds until that
    // side passes 100 pixels.
    return {min_of_numbers({rectangle->left - x, rectangle->top - y, (x + w) - rectangle->right,
                            (y + h) - rectangle->bottom}),
            std::max(0.03 * s, 3.0)};
  }
  // No geometry of a handled kind: the caller chooses the coverage status from the result values
  // instead.
  return {};
}

}  // namespace

// Walks the whole table, with each applying row overwriting verdict and reason, so the reported
// reason belongs to the last row that applied and not necessarily to the first problem found.
model::AutoMeasurementRoiQuality evaluate_roi_quality(const RoiGreyStatistics& statistics,
                                                      const model::AutoMeasurementTool& tool,
                                                      const model::AutoMeasurementToolResult& result) {
  // Uses the effective minimum rather than the raw tool setting, and converts it once so the rules
  // can compare and scale it as a double.
  RoiQualityContext context{statistics, result.quality, result,
                            static_cast<double>(
                                effective_minimum_points_per_band(tool.edge_settings.minimum_edge_points_per_band)),
                            Status::Good};
  const char* reason = "ROI brightness, contrast, and detected feature quality look suitable.";
  for (const RoiQualityRule& rule : kRoiQualityRules) {
    if (!rule.applies(context)) continue;
    // Must be stored before the next row is tested. With a mean of 20 and a range of 10, the dark
    // row sets Warning, the contrast row sets Poor, and a Fair feature level then changes nothing
    // because not_poor is false.
    context.current = rule.status;
    reason = rule.reason;
    if (rule.final) break;
  }
  model::AutoMeasurementRoiQuality quality;
  quality.status = context.current;
  quality.message = roi_quality_message(context.current);
  quality.reason = reason;
  quality.brightness_mean = statistics.mean;
  quality.brightness_minimum = statistics.minimum;
  quality.brightness_maximum = statistics.maximum;
  quality.brightness_range = statistics.range;
  // Share of the full 8-bit span: a range of 51 scores 0.2.
  quality.contrast_score = std::clamp(statistics.range / 255.0, 0.0, 1.0);
  quality.edge_quality = result.quality.level;
  quality.edge_point_count = result.quality.point_count;
  return quality;
}

// Rates the parts first, then combines them into one status; the message comes from a separate
// pass over the statistics.
model::AutoMeasurementImageQuality evaluate_image_quality(const RoiGreyStatistics& statistics,
                                                          const model::AutoMeasurementTool& tool) {
  model::AutoMeasurementImageQuality image;
  for (const ImagePartRule& rule : kImagePartRules) {
    image.*rule.member = rule.poor(statistics)      ? Status::Poor
                         : rule.warning(statistics) ? Status::Warning
                                                    : Status::Good;
  }
  const auto is = [](Status a, Status b) { return a == b; };
  // Brightness or contrast alone can make the image Poor, but softness needs both signs. Sharpness
  // 2 with edge strength 5 stays a Warning; with edge strength 1 it becomes Poor.
  if (is(image.brightness_status, Status::Poor) || is(image.contrast_status, Status::Poor) ||
      (is(image.sharpness_status, Status::Poor) && is(image.edge_strength_status, Status::Poor))) {
    image.status = Status::Poor;
  } else if (image.brightness_status != Status::Good || image.contrast_status != Status::Good ||
             image.edge_strength_status != Status::Good || image.sharpness_status != Status::Good) {
    image.status = Status::Warning;
  } else {
    image.status = Status::Good;
  }
  const bool rectangle = tool_group(tool.tool_type) == ToolGroup::Rectangle;
  for (const ImageMessageRule& rule : kImageMessageRules) {
    if (rule.applies(statistics)) {
      image.message = rectangle ? rule.rectangle_message : rule.other_message;
      break;
    }
  }
  image.brightness_mean = statistics.mean;
  image.near_white_ratio = statistics.near_white_ratio;
  image.contrast_standard_deviation = statistics.standard_deviation;
  image.edge_strength = statistics.edge_strength;
  image.sharpness = statistics.sharpness;
  return image;
}

// Judges size, distance to the frame, distance to the target and shape, then lets the first
// matching table row set the overall status and text. It never reads pixels, only the ROI, the
// tool settings and the result.
model::AutoMeasurementRoiGuidance evaluate_roi_guidance(const model::Roi& rect, std::uint32_t frame_width,
                                                        std::uint32_t frame_height, const model::AutoMeasurementTool& tool,
                                                        const model::AutoMeasurementToolResult& result) {
  const ToolGroup group = tool_group(tool.tool_type);
  const double w = rect.width;
  const double h = rect.height;
  const double s = std::min(w, h);
  model::AutoMeasurementRoiGuidance g;

  const bool shaped = group != ToolGroup::Edge;
  // The shorter side decides, with stricter limits for circles and rectangles: 20 pixels is a
  // Warning for an edge tool but Poor for a circle.
  g.size_status = s < (shaped ? 24.0 : 16.0) ? Status::Poor : s < (shaped ? 40.0 : 32.0) ? Status::Warning : Status::Good;

  const double fw = frame_width;
  const double fh = frame_height;
  // Smallest gap between the ROI and the four frame sides. `w` and `h` are doubles, so the sums
  // and differences cannot wrap as unsigned numbers would.
  const double clearance = std::min(std::min(static_cast<double>(rect.x), static_cast<double>(rect.y)),
                                    std::min(fw - (rect.x + w), fh - (rect.y + h)));
  // The limit is one percent of the shorter frame side, but at least 3 pixels. In a 1920 x 1080
  // frame it is 10.8, so a gap of 10 warns and 11 does not.
  g.boundary_status = clearance <= std::max(0.01 * std::min(fw, fh), 3.0) ? Status::Warning : Status::Good;
  g.boundary_clearance_pixels = clearance;

  const TargetClearance target = target_clearance(result.geometry, rect, s);
  if (target.clearance) {
    g.coverage_status = *target.clearance <= target.threshold ? Status::Warning : Status::Good;
    g.target_clearance_pixels = *target.clearance;
  } else {
    // Without a clearance, an empty result has nothing to judge, but one with values gets a
    // Warning because its margin cannot be confirmed.
    g.coverage_status = result.values.empty() ? Status::NotEvaluated : Status::Warning;
    g.target_clearance_pixels = std::nullopt;
  }

  if (group == ToolGroup::Rectangle) {
    g.shape_status = Status::Good;
  } else if (group == ToolGroup::Circle) {
    // Compares the short side with the long one: 100 x 200 gives 0.5 and warns, 120 x 200 gives
    // 0.6 and passes. The entry function admits only sides of 8 or more, so the divisor is not
    // zero on that path.
    g.shape_status = s / std::max(w, h) < 0.55 ? Status::Warning : Status::Good;
  } else {
    model::AutoMeasurementDirection direction = tool.direction;
    // A concrete direction on the Search ROI overrides the tool's; Any there means the tool's own
    // direction applies.
    if (tool.search_roi && tool.search_roi->direction != model::AutoMeasurementDirection::Any) {
      direction = tool.search_roi->direction;
    }
    // Narrow means the extent along the search is under a quarter of the other side. For Vertical,
    // a 400 x 90 ROI warns because 100 > 90. Any is treated like a search along x.
    const bool narrow = direction == model::AutoMeasurementDirection::Vertical ? 0.25 * w > h : 0.25 * h > w;
    g.shape_status = narrow ? Status::Warning : Status::Good;
  }

  for (const GuidanceRule& rule : kGuidanceRules) {
    if (rule.applies(g)) {
      g.status = rule.status;
      g.message = message_for_group(rule, group);
      break;
    }
  }
  g.roi_width = rect.width;
  g.roi_height = rect.height;
  return g;
}

// Starts from the default diagnostics and replaces only the texts, so the statuses remain the
// default ones.
model::AutoMeasurementDiagnostics no_valid_roi_diagnostics() {
  model::AutoMeasurementDiagnostics d = default_auto_diagnostics();
  d.roi_quality.message = kFixValidRoi;
  d.roi_quality.reason = "No valid Search ROI.";
  d.image_quality.message = kFixValidRoi;
  d.roi_guidance.message = kFixValidRoi;
  return d;
}

// Takes the result by value and returns it with only its diagnostics replaced; the measured values
// pass through. `grey` has to cover the whole frame, since the ROI is checked against the frame
// size and not against the span.
model::AutoMeasurementToolResult evaluate_tool_diagnostics(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                                           std::uint32_t frame_height,
                                                           const std::optional<model::CalibrationInfo>& calibration,
                                                           const model::AutoMeasurementTool& tool,
                                                           model::AutoMeasurementToolResult result,
                                                           bool roi_may_be_evaluated) {
  // The ROI must be known to exist before its rectangle is read below.
  bool evaluable = roi_may_be_evaluated && tool.search_roi.has_value();
  if (evaluable) {
    const model::Roi& r = tool.search_roi->rect;
    // The sums are widened to 64 bits so that a large offset plus a size cannot wrap round and
    // appear to fit. A side of 8 is enough to be evaluated, though the guidance still rates it
    // Poor.
    evaluable = r.width >= 8 && r.height >= 8 &&
                static_cast<std::uint64_t>(r.x) + r.width <= frame_width &&
                static_cast<std::uint64_t>(r.y) + r.height <= frame_height;
  }
  model::AutoMeasurementDiagnostics diagnostics;
  if (evaluable) {
    const model::Roi& rect = tool.search_roi->rect;
    // Comes after the bounds check because it reads pixels inside the rectangle; both quality
    // evaluators share this one set of statistics.
    const RoiGreyStatistics statistics = compute_roi_grey_statistics(grey, frame_width, rect);
    diagnostics.roi_quality = evaluate_roi_quality(statistics, tool, result);
    diagnostics.image_quality = evaluate_image_quality(statistics, tool);
    diagnostics.roi_guidance = evaluate_roi_guidance(rect, frame_width, frame_height, tool, result);
  } else {
    diagnostics = no_valid_roi_diagnostics();
  }
  // Runs for an unusable ROI too, then working from the default statuses, so confidence is set on
  // both paths.
  diagnostics.confidence = assess_measurement_confidence(
      calibration, frame_width, frame_height, tool.evaluation_mode, result, diagnostics.roi_quality.status,
      diagnostics.image_quality.status, diagnostics.roi_guidance.status);
  // Has to follow the confidence step, whose level it takes as input.
  diagnostics.trustworthiness = assess_trustworthiness(tool, result, diagnostics.roi_quality, diagnostics.image_quality,
                                                       diagnostics.roi_guidance, diagnostics.confidence.level);
  diagnostics.repeatability = std::nullopt;
  // The diagnostics are attached last because the steps above still read the result; the local
  // object is not used after the move.
  result.diagnostics = std::move(diagnostics);
  return result;
}

}  // namespace kestrum::domain::auto_measurement
