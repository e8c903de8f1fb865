// Round trips of get_preview_frame (1280 x 720 synthetic packets) and get_system_status:
// in process through the dispatcher, and through kestrum-studio --serve on loopback (the
// target is at least 60 preview packets per second there); and the start-up time from
// process start to the first answered command.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "host_process.hpp"
#include "in_process_dispatcher.hpp"
#include "served_host.hpp"

namespace {

using namespace kestrum;

// Times a command by direct dispatcher calls, by HTTP posts to a host process, and as the first
// request to a freshly started process. Both round-trip helpers add up body sizes and publish the
// same two rates, so the two paths compare directly for each command. The in-process helper reads
// its local answer straight after invoke_handler, which relies on the callback having run by then.
// The dispatcher and the served host are each built on first use and shared by later benchmarks.
void round_trip_in_process(benchmark::State& bench, std::string_view command) {
  auto& process = testing::InProcessDispatcher::get();
  std::size_t bytes = 0;
  for (auto _ : bench) {
    app::CommandAnswer answer;
    process.dispatcher->invoke_handler(command, "{}", [&answer](app::CommandAnswer a) { answer = std::move(a); });
    bytes += answer.body.size();
    benchmark::DoNotOptimize(answer.body.data());
  }
  bench.SetBytesProcessed(static_cast<int64_t>(bytes));
  bench.counters["answers_per_second"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

// The child process starts on the first call, before the caller's timed loop, and stops when
// statics are destroyed. A run filtered to other benchmarks starts none.
testing::ServedHost& served_host() {
  static testing::ServedHost instance;
  return instance;
}

void round_trip_served(benchmark::State& bench, const std::string& command) {
  auto& served = served_host();
  std::size_t bytes = 0;
  for (auto _ : bench) {
    auto answer = served.post(command, "{}");
    if (!answer || answer->status != 200) {
      bench.SkipWithError("the command did not answer");
      return;
    }
    bytes += answer->body.size();
  }
  bench.SetBytesProcessed(static_cast<int64_t>(bytes));
  bench.counters["answers_per_second"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

void BM_PreviewFrameInProcess(benchmark::State& bench) { round_trip_in_process(bench, "get_preview_frame"); }
void BM_SystemStatusInProcess(benchmark::State& bench) { round_trip_in_process(bench, "get_system_status"); }
void BM_PreviewFrameServed(benchmark::State& bench) { round_trip_served(bench, "get_preview_frame"); }
void BM_SystemStatusServed(benchmark::State& bench) { round_trip_served(bench, "get_system_status"); }

// From fork to the first answer of get_system_status over the line protocol.
void BM_StartUpToFirstAnswer(benchmark::State& bench) {
  for (auto _ : bench) {
    testing::TempHome home;
    auto started = std::chrono::steady_clock::now();
    testing::HostProcess process({"--headless"}, home.path());
    process.write("{\"id\":1,\"command\":\"get_system_status\",\"args\":{}}\n");
    auto line = process.read_line();
    // Read before the check and the shutdown, so neither close_input nor wait counts towards the
    // start-up time.
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!line) {
      bench.SkipWithError("no answer");
      return;
    }
    bench.SetIterationTime(elapsed);
    process.close_input();
    process.wait();
  }
}

BENCHMARK(BM_PreviewFrameInProcess);
BENCHMARK(BM_SystemStatusInProcess);
// Wall time is needed because the host works in another process, whose CPU time is not charged to
// this one.
BENCHMARK(BM_PreviewFrameServed)->UseRealTime();
BENCHMARK(BM_SystemStatusServed)->UseRealTime();
BENCHMARK(BM_StartUpToFirstAnswer)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
