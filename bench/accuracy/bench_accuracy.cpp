// Accuracy of the automatic measurement tools: anti-aliased straight edge pairs, bars, circles
// and rectangles rendered at known sub-pixel positions with seeded Gaussian noise (σ = 0, 2, 5
// grey levels); prints the bias and standard deviation of the measured lengths against the truth.
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "auto_scene/render.hpp"
#include "domain/auto_measurement/circle_diameter_tool.hpp"
#include "domain/auto_measurement/edge_pair_tool.hpp"
#include "domain/auto_measurement/rectangle_size_tool.hpp"

namespace {

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementDirection;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;

constexpr std::uint32_t kSize = 200;
constexpr int kTrials = 60;
const Roi kRoi{10, 10, 180, 180};

struct Errors {
  std::vector<double> values;
  int failed = 0;

  void add(std::optional<double> measured, double truth) {
    if (measured) {
      values.push_back(*measured - truth);
    } else {
      ++failed;
    }
  }
};

// One trial: renders a scene from the random source and returns (measured, truth) pairs.
// `tuned` selects smoothing and a threshold of 60 for the edge pair tools, the setting an
// operator would choose on a noisy image; the other tools ignore it.
using Trial = std::function<void(std::mt19937_64&, double sigma, std::uint32_t seed, bool tuned, std::vector<Errors>&)>;

void tune(kestrum::model::AutoMeasurementTool& tool, bool tuned) {
  if (!tuned) return;
  tool.edge_settings.smoothing_enabled = true;
  tool.edge_settings.threshold = 60;
}

std::optional<double> value_of(const kestrum::model::AutoMeasurementToolResult& result, std::size_t index) {
  if (result.values.size() <= index) return std::nullopt;
  return result.values[index].pixels;
}

// Two parallel edges at a known distance, both inside the end bands of the Search ROI (a
// quarter of its extent each): a bright band between horizontal edges for the edge-distance
// tool (vertical scan), a dark bar between vertical edges for the width tool.
void parallel_edges_trial(bool bar, std::mt19937_64& rng, double sigma, std::uint32_t seed, bool tuned,
                          std::vector<Errors>& errors) {
  std::uniform_real_distribution<double> offset(0.0, 1.0);
  std::uniform_real_distribution<double> length(130.0, 150.0);
  const double start = 25.0 + 5.0 * offset(rng);
  const double distance = length(rng);
  kestrum::bench::Canvas canvas(kSize, kSize, bar ? 210.0 : 40.0);
  if (bar) {
    canvas.fill_box(start, 0, start + distance, kSize, 35.0);
  } else {
    canvas.fill_box(0, start, kSize, start + distance, 200.0);
  }
  const auto grey = canvas.grey(sigma, seed);
  auto tool = bar ? kestrum::bench::bench_tool("width", AutoMeasurementToolType::Width, kRoi, AutoMeasurementDirection::Any)
                  : kestrum::bench::bench_tool("distance", AutoMeasurementToolType::EdgeDistance, kRoi,
                                               AutoMeasurementDirection::Vertical);
  tune(tool, tuned);
  errors[0].add(value_of(am::measure_edge_pair(grey, kSize, kSize, std::nullopt, tool, kRoi), 0), distance);
}

void edge_pair_trial(std::mt19937_64& rng, double sigma, std::uint32_t seed, bool tuned, std::vector<Errors>& errors) {
  parallel_edges_trial(false, rng, sigma, seed, tuned, errors);
}

void bar_trial(std::mt19937_64& rng, double sigma, std::uint32_t seed, bool tuned, std::vector<Errors>& errors) {
  parallel_edges_trial(true, rng, sigma, seed, tuned, errors);
}

void circle_trial(std::mt19937_64& rng, double sigma, std::uint32_t seed, bool, std::vector<Errors>& errors) {
  std::uniform_real_distribution<double> offset(-5.0, 5.0);
  std::uniform_real_distribution<double> radius(25.0, 60.0);
  const double cx = 100.0 + offset(rng);
  const double cy = 100.0 + offset(rng);
  const double r = radius(rng);
  kestrum::bench::Canvas canvas(kSize, kSize, 45.0);
  canvas.fill_disc(cx, cy, r, 205.0);
  const auto grey = canvas.grey(sigma, seed);
  const auto tool = kestrum::bench::bench_tool("circle", AutoMeasurementToolType::CircleDiameter, kRoi,
                                               AutoMeasurementDirection::Any);
  errors[0].add(value_of(am::measure_circle_diameter(grey, kSize, kSize, std::nullopt, tool, kRoi), 0), 2.0 * r);
}

// The target is centred in the Search ROI, so its left and right (top and bottom) boundaries
// fall in the two halves where the tool looks for them.
void rectangle_trial(std::mt19937_64& rng, double sigma, std::uint32_t seed, bool, std::vector<Errors>& errors) {
  std::uniform_real_distribution<double> offset(-2.0, 2.0);
  std::uniform_real_distribution<double> length(50.0, 110.0);
  const double w = length(rng);
  const double h = length(rng);
  const double x0 = 100.0 + offset(rng) - w / 2.0;
  const double y0 = 100.0 + offset(rng) - h / 2.0;
  kestrum::bench::Canvas canvas(kSize, kSize, 40.0);
  canvas.fill_box(x0, y0, x0 + w, y0 + h, 215.0);
  const auto grey = canvas.grey(sigma, seed);
  const auto tool = kestrum::bench::bench_tool("rectangle", AutoMeasurementToolType::RectangleWidthHeight, kRoi,
                                               AutoMeasurementDirection::Any);
  const auto result = am::measure_rectangle_size(grey, kSize, kSize, std::nullopt, tool, kRoi);
  errors[0].add(value_of(result, 0), w);
  errors[1].add(value_of(result, 1), h);
}

void report(const char* name, const Errors& e, double sigma) {
  double sum = 0.0;
  for (double v : e.values) sum += v;
  const double n = static_cast<double>(e.values.size());
  const double bias = n > 0 ? sum / n : std::nan("");
  double squares = 0.0;
  for (double v : e.values) squares += (v - bias) * (v - bias);
  const double sd = n > 1 ? std::sqrt(squares / (n - 1)) : std::nan("");
  double worst = 0.0;
  for (double v : e.values) worst = std::max(worst, std::fabs(v));
  std::printf("%-22s sigma %3.0f   n %3zu  failed %2d   bias %+9.4f px   std %8.4f px   max|err| %8.4f px\n", name,
              sigma, e.values.size(), e.failed, bias, sd, worst);
}

}  // namespace

int main() {
  struct Case {
    const char* names[2];
    int outputs;
    Trial trial;
    bool tuned;
  };
  const Case cases[] = {
      {{"edge-distance", ""}, 1, edge_pair_trial, false},
      {{"edge-distance tuned", ""}, 1, edge_pair_trial, true},
      {{"width (bar)", ""}, 1, bar_trial, false},
      {{"width (bar) tuned", ""}, 1, bar_trial, true},
      {{"circle diameter", ""}, 1, circle_trial, false},
      {{"rectangle width", "rectangle height"}, 2, rectangle_trial, false},
  };
  std::printf("Automatic measurement accuracy: %d trials per row, %u x %u frames, Search ROI 180 x 180, truth from the "
              "rendered geometry (tuned: smoothing on, threshold 60)\n",
              kTrials, kSize, kSize);
  for (const Case& c : cases) {
    for (double sigma : {0.0, 2.0, 5.0}) {
      std::mt19937_64 rng(0x5eedULL + static_cast<std::uint64_t>(sigma));
      std::vector<Errors> errors(2);
      for (int t = 0; t < kTrials; ++t) c.trial(rng, sigma, static_cast<std::uint32_t>(1000 + t), c.tuned, errors);
      for (int o = 0; o < c.outputs; ++o) report(c.names[o], errors[o], sigma);
    }
  }
  return 0;
}
