// run_auto_measurement with eight tools on a 1280 × 720 frame of the folder camera (a
// generated part offered as YUYV): in process, split into taking the evidence, decoding the
// frame's JPEG (what synthetic and displayed evidence cost), the engine and the rest of the
// command (target: the rest under 10 % of the engine's time); and the same call through
// kestrum-studio --serve on loopback.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <tuple>
#include <thread>

#include "app/commands/auto_measurement_commands.hpp"
#include "app/dispatch/command_arguments.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "camera_backend/fake/folder_backend.hpp"
#include "host_process.hpp"
#include "in_process_host.hpp"
#include "served_host.hpp"
#include "json/parse.hpp"
#include "shell/measurement_host/generated_part.hpp"
#include "records/auto_measurement.hpp"
#include "records/command_args.hpp"

namespace {

using namespace kestrum;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::string run_args() {
  return R"({"request":{"runId":"bench","createdAtMs":1,"tools":[)" + testing::eight_tools_json() + "]}}";
}

std::filesystem::path write_frames(const std::filesystem::path& root) {
  auto folder = root / "frames";
  std::filesystem::create_directories(folder);
  for (int k = 0; k < 2; ++k) testing::write_scene(folder / ("frame" + std::to_string(k) + ".ppm"), kWidth, kHeight, k);
  return folder;
}

struct TempFolder {
  testing::TempHome home;
};

testing::InProcessHost& in_process() {
  static testing::InProcessHost instance(write_frames);
  return instance;
}

model::AutoMeasurementRunRequest decoded_request() {
  auto args = json::parse(run_args());
  return *records::decode_argument<model::AutoMeasurementRunRequest>("run_auto_measurement", "request", *args);
}

// One iteration: the whole command through the dispatcher; beside it, timed apart, the same
// evidence and engine steps (the pixels taken as the command takes them, the engine on the
// command's pool with a request of its own, as the command runs it), so the rest is what the
// command adds around the engine.
void BM_AutoMeasurementCommandSplit(benchmark::State& bench) {
  auto& process = in_process();
  const std::string args = run_args();
  const auto request = decoded_request();
  double evidence_s = 0, decode_s = 0, engine_s = 0, encode_s = 0, command_s = 0;
  std::size_t answer_bytes = 0;
  for (auto _ : bench) {
    // Only for the JPEG the decode is timed on: the command takes the pixels alone.
    const auto displayed = app::capture_frame_evidence(*process.state->preview, "benchmarking");
    auto engine_request = request;
    auto t0 = Clock::now();
    auto evidence = app::capture_frame_pixels(*process.state->preview, "benchmarking");
    auto t1 = Clock::now();
    auto decoded = app::decode_preview_jpeg(displayed->jpeg, displayed->width, displayed->height);
    auto t2 = Clock::now();
    auto result = app::auto_measurement_task(std::move(engine_request), *evidence->rgb, evidence->width,
                                             evidence->height, process.runtime->engine_jobs());
    auto t3 = Clock::now();
    std::string encoded = records::to_json(*result);
    auto t3e = Clock::now();
    benchmark::DoNotOptimize(decoded);
    benchmark::DoNotOptimize(encoded.data());
    auto t3b = Clock::now();
    std::string answer = process.call("run_auto_measurement", args);
    auto t4 = Clock::now();
    encode_s += std::chrono::duration<double>(t3e - t3).count();
    answer_bytes = answer.size();
    if (!answer.starts_with(R"({"runId":"bench")")) {
      bench.SkipWithError(answer.c_str());
      return;
    }
    evidence_s += std::chrono::duration<double>(t1 - t0).count();
    decode_s += std::chrono::duration<double>(t2 - t1).count();
    engine_s += std::chrono::duration<double>(t3 - t2).count();
    command_s += std::chrono::duration<double>(t4 - t3b).count();
  }
  const double n = static_cast<double>(bench.iterations());
  const double rest_s = command_s - evidence_s - engine_s;
  bench.counters["evidence_ms"] = evidence_s / n * 1e3;
  bench.counters["jpeg_decode_ms"] = decode_s / n * 1e3;
  bench.counters["engine_ms"] = engine_s / n * 1e3;
  bench.counters["command_ms"] = command_s / n * 1e3;
  bench.counters["encode_ms"] = encode_s / n * 1e3;
  bench.counters["answer_kb"] = static_cast<double>(answer_bytes) / 1024.0;
  bench.counters["rest_ms"] = rest_s / n * 1e3;
  bench.counters["rest_of_engine_pct"] = rest_s / engine_s * 100.0;
}

// The fixed cost of the command around any engine: argument decoding, the evidence copy, the
// hand-offs to the blocking pool and back, the generation check and the answer.
void BM_AutoMeasurementCommandWithoutTools(benchmark::State& bench) {
  auto& process = in_process();
  const std::string args = R"({"request":{"runId":"bench","createdAtMs":1,"tools":[]}})";
  for (auto _ : bench) {
    std::string answer = process.call("run_auto_measurement", args);
    benchmark::DoNotOptimize(answer.data());
  }
}

// The run's arguments as the dispatcher reads them, straight from the body text, against
// parsing the body into a value and decoding from that (the way a body that does not read at
// the first try still goes). Warm, and cold: with the caches flushed before each read, as the
// command meets them after a run of the engine (only the read is timed then).
constexpr auto kRunArguments = app::arguments(app::argument<model::AutoMeasurementRunRequest>("request"));

template <typename Read>
void read_run_arguments(benchmark::State& bench, bool cold, Read read) {
  const std::string args = run_args();
  std::vector<char> flush(cold ? 16 << 20 : 0);
  double spent_s = 0;
  for (auto _ : bench) {
    for (std::size_t i = 0; i < flush.size(); i += 64) flush[i]++;
    const auto t0 = Clock::now();
    auto values = read(args);
    spent_s += std::chrono::duration<double>(Clock::now() - t0).count();
    if (!values) {
      bench.SkipWithError("the run's arguments did not read");
      return;
    }
    benchmark::DoNotOptimize(values);
  }
  bench.counters["read_us"] = spent_s / static_cast<double>(bench.iterations()) * 1e6;
}

std::optional<std::tuple<model::AutoMeasurementRunRequest>> from_text(const std::string& args) {
  return app::read_arguments_text(kRunArguments, args);
}

std::optional<std::tuple<model::AutoMeasurementRunRequest>> through_value(const std::string& args) {
  auto payload = json::parse(args);
  auto values = app::decode_arguments(kRunArguments, "run_auto_measurement", *payload);
  if (!values) return std::nullopt;
  return std::move(*values);
}

void BM_RunArgumentsFromText(benchmark::State& bench) { read_run_arguments(bench, false, from_text); }
void BM_RunArgumentsThroughValue(benchmark::State& bench) { read_run_arguments(bench, false, through_value); }
void BM_RunArgumentsFromTextCold(benchmark::State& bench) { read_run_arguments(bench, true, from_text); }
void BM_RunArgumentsThroughValueCold(benchmark::State& bench) { read_run_arguments(bench, true, through_value); }

// The served host with the folder camera started and its first frame measured.
testing::ServedHost& served_camera() {
  static TempFolder frames;
  static testing::ServedHost instance({{"KESTRUM_CAMERA_BACKEND", "fake:" + write_frames(frames.home.path()).string()}});
  static const bool ready = [] {
    auto cameras = instance.post("list_cameras", "{}");
    if (!cameras) return false;
    const std::string id = json::parse(cameras->body)->as_array().at(0).as_object().find("id")->as_string();
    instance.post("start_camera", testing::start_camera_args(id));
    for (int attempt = 0; attempt < 500; ++attempt) {
      auto run = instance.post("run_auto_measurement", run_args());
      if (run && run->body.starts_with(R"({"runId")")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }();
  if (!ready) {
    std::fprintf(stderr, "the served camera gave no frame\n");
    std::exit(1);
  }
  return instance;
}

void BM_AutoMeasurementServed(benchmark::State& bench) {
  auto& served = served_camera();
  const std::string args = run_args();
  for (auto _ : bench) {
    auto answer = served.post("run_auto_measurement", args);
    if (!answer || answer->status != 200) {
      bench.SkipWithError(answer ? ("status " + std::to_string(answer->status) + ": " + answer->body).c_str()
                                 : "no answer");
      return;
    }
    benchmark::DoNotOptimize(answer->body.data());
  }
}

BENCHMARK(BM_AutoMeasurementCommandSplit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoMeasurementCommandWithoutTools)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunArgumentsFromText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunArgumentsThroughValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunArgumentsFromTextCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunArgumentsThroughValueCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutoMeasurementServed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
