// inspect_reference on a 1280 × 720 frame of the folder camera (a blob scene offered as YUYV)
// against a reference captured from it, four ROIs, alignment on: the whole command in
// process through the dispatcher, and beside it, timed apart in the same run, its three big
// steps alone (taking the evidence, loading the reference, the engine). What the command
// adds is the call minus those three; the target is under 15 % of the engine's time. A
// capture_reference is timed too.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/frame_source/frame_evidence.hpp"
#include "application/references/load_reference_asset.hpp"
#include "domain/reference_inspection/run_reference_inspection.hpp"
#include "in_process_host.hpp"
#include "json/parse.hpp"
#include "records/command_args.hpp"
#include "records/inspection_definition.hpp"
#include "shell/reference_host/reference_scene.hpp"

namespace {

using namespace kestrum;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

const std::vector<testing::SceneRoi> kRois{
    {"align", 480, 260, 320, 200, true},
    {"left", 80, 80, 240, 180, false},
    {"right", 960, 100, 240, 200, false},
    {"bottom", 500, 520, 300, 150, false},
};

std::string capture_args() {
  return R"({"request":{"cameraName":"","requestedResolution":"1280 x 720","rois":)" + testing::rois_json(kRois) + "}}";
}

// The host with a reference captured from the scene it inspects.
struct ReferenceHost {
  testing::InProcessHost host{[](const std::filesystem::path& root) {
    const auto frames = root / "frames";
    std::filesystem::create_directories(frames);
    testing::write_grey_ppm(frames / "scene.ppm", testing::scene_plane(kWidth, kHeight), kWidth, kHeight);
    return frames;
  }};
  std::string reference = host.call("capture_reference", capture_args());  // the asset's JSON

  ReferenceHost() {
    if (!reference.starts_with(R"({"id":"reference-)")) {
      std::fprintf(stderr, "capture_reference: %s\n", reference.c_str());
      std::exit(1);
    }
  }
  std::string inspect_args() const { return "{\"request\":" + testing::inspection_request_json(reference, kRois) + "}"; }
  static ReferenceHost& get() {
    static ReferenceHost instance;
    return instance;
  }
};

void BM_InspectReferenceCommandSplit(benchmark::State& bench) {
  auto& process = ReferenceHost::get();
  const std::string args = process.inspect_args();
  const auto request = *records::decode_argument<model::ReferenceInspectionRequest>(
      "inspect_reference", "request", *json::parse(args));
  double evidence_s = 0, load_s = 0, engine_s = 0, command_s = 0;
  for (auto _ : bench) {
    const auto t0 = Clock::now();
    auto evidence = app::capture_frame_evidence(*process.host.state->preview, "benchmarking");
    const auto t1 = Clock::now();
    auto loaded = application::load_reference_asset(*process.host.state->reference_library, request.reference);
    const auto t2 = Clock::now();
    auto result = domain::run_reference_inspection(loaded->rgb, evidence->rgb, evidence->width, evidence->height,
                                                   request.rois, request.comparison, request.alignment);
    const auto t3 = Clock::now();
    benchmark::DoNotOptimize(result);
    const auto t4 = Clock::now();
    std::string answer = process.host.call("inspect_reference", args);
    const auto t5 = Clock::now();
    if (!answer.starts_with(R"({"evidenceContextId")")) {
      bench.SkipWithError(answer.c_str());
      return;
    }
    evidence_s += std::chrono::duration<double>(t1 - t0).count();
    load_s += std::chrono::duration<double>(t2 - t1).count();
    engine_s += std::chrono::duration<double>(t3 - t2).count();
    command_s += std::chrono::duration<double>(t5 - t4).count();
  }
  const double n = static_cast<double>(bench.iterations());
  const double rest_s = command_s - evidence_s - load_s - engine_s;
  bench.counters["evidence_ms"] = evidence_s / n * 1e3;
  bench.counters["load_reference_ms"] = load_s / n * 1e3;
  bench.counters["engine_ms"] = engine_s / n * 1e3;
  bench.counters["command_ms"] = command_s / n * 1e3;
  bench.counters["rest_ms"] = rest_s / n * 1e3;
  bench.counters["rest_of_engine_pct"] = rest_s / engine_s * 100.0;
}

void BM_CaptureReferenceCommand(benchmark::State& bench) {
  auto& process = ReferenceHost::get();
  const std::string args = capture_args();
  for (auto _ : bench) {
    std::string answer = process.host.call("capture_reference", args);
    if (!answer.starts_with(R"({"id":"reference-)")) {
      bench.SkipWithError(answer.c_str());
      return;
    }
  }
}

}  // namespace

BENCHMARK(BM_InspectReferenceCommandSplit)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CaptureReferenceCommand)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

BENCHMARK_MAIN();
