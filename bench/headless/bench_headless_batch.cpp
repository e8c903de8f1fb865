// A Batch of 1,000 Workflow runs through kestrum-studio --headless, as the page drives it: the
// Batch started, then each run of a one-tool recipe on the synthetic camera (report outputs
// off) made and acknowledged, one request per line. The home and data folders are on the
// build disk, so that every sync reaches the device.
//
// Counters: the time of one run (run and acknowledgement, median of the fifteen around it) at the
// 100th, 500th and 1,000th run; the host's resident memory (VmRSS) after the 100th and the
// 1,000th; the ledger's bytes and bytes per run; and the floor, writing and syncing once, in the
// same run, the bytes the 1,000th binding rewrites (the ledger, the marker and the projections
// as they stand after it). Targets: the 1,000th run at most 1.5 times the floor slower than the
// 100th (`growth_over_floor` <= 1.5); the memory after the 1,000th at most that after the 100th
// plus three times the ledger's bytes (`rss_growth_over_ledger` <= 3).
//
// KESTRUM_BENCH_PROGRAM names another kestrum-studio to measure (a build of an earlier commit).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "application/workflow_operations/runnable_recipe.hpp"
#include "host_process.hpp"
#include "records/batch.hpp"
#include "records/recipe.hpp"
#include "records/workflow_requests.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestrum;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 1000;
constexpr int kAround = 7;  // runs on each side of a measured one: disk noise of other work comes in bursts

std::string operation_id(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "0f8c2a4e-9b1d-4c3e-8a7f-%012d", n);
  return text;
}

double resident_bytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return 1024.0 * std::strtod(line.c_str() + 6, nullptr);
  }
  return 0;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// One durable write of `bytes` to a new file: write, fsync, close, and the folder synced.
double write_and_sync_seconds(const fs::path& file, const std::string& bytes) {
  const auto t0 = Clock::now();
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  const auto t1 = Clock::now();
  ::unlink(file.c_str());
  return std::chrono::duration<double>(t1 - t0).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class Host {
 public:
  explicit Host(const fs::path& home) {
    std::optional<fs::path> program;
    if (const char* other = std::getenv("KESTRUM_BENCH_PROGRAM")) program = fs::path(other);
    process_.emplace(std::vector<std::string>{"--headless"}, home, std::map<std::string, std::string>{}, program);
  }
  ~Host() {
    process_->close_input();
    process_->wait(std::chrono::seconds(60));
  }
  // The answer, when it is an "ok" one.
  std::optional<std::string> ask(const std::string& command, const std::string& args) {
    const std::string id = std::to_string(++id_);
    process_->write(R"({"id":)" + id + R"(,"command":")" + command + R"(","args":)" + args + "}\n");
    auto answer = process_->read_line(std::chrono::seconds(60));
    if (!answer || answer->rfind(R"({"id":)" + id + R"(,"ok":)", 0) != 0) {
      last_failure_ = command + ": " + answer.value_or("<no answer>");
      return std::nullopt;
    }
    return answer;
  }
  pid_t pid() const { return process_->pid(); }
  const std::string& last_failure() const { return last_failure_; }

 private:
  std::optional<testing::HostProcess> process_;
  int id_ = 0;
  std::string last_failure_;
};

void BM_HeadlessBatchOfThousandRuns(benchmark::State& state) {
  for (auto _ : state) {
    testing::TempHome home(KESTRUM_BENCH_SCRATCH);
    Host host(home.path());
    const model::RecipeDocument recipe = application::testing::runnable_recipe();
    const std::string recipe_json = records::to_json(recipe);
    if (!host.ask("start_batch", R"({"request":)" + records::to_json(model::BatchStartRequest{recipe}) + "}")) {
      state.SkipWithError(host.last_failure().c_str());
      return;
    }
    std::vector<double> seconds;
    double rss_100 = 0, rss_1000 = 0;
    for (int n = 1; n <= kRuns; ++n) {
      const std::string args =
          R"({"request":{"operationId":")" + operation_id(n) + R"(","recipe":)" + recipe_json + "}}";
      const auto t0 = Clock::now();
      if (!host.ask("run_workflow", args) || !host.ask("acknowledge_workflow_operation", args)) {
        state.SkipWithError(host.last_failure().c_str());
        return;
      }
      seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      if (n == 100) rss_100 = resident_bytes(host.pid());
      if (n == kRuns) rss_1000 = resident_bytes(host.pid());
    }
    auto around = [&](int n) {
      const int last = std::min(n + kAround, kRuns);
      const int first = last - 2 * kAround;
      return median(std::vector<double>(seconds.begin() + first - 1, seconds.begin() + last));
    };

    // What the 1,000th binding left in the Batch folder and the marker beside it.
    const fs::path batches = home.path() / "Pictures/KESTRUM Studio/Batches";
    fs::path folder;
    for (const auto& entry : fs::directory_iterator(batches)) {
      if (entry.is_directory()) folder = entry.path();
    }
    std::string rewritten = read_text(batches / "active_batch.json");
    for (const char* name : {"batch_ledger.json", "batch_session.json", "batch_summary.json", "batch_summary.csv",
                             "batch_runs.csv", "batch_tool_results.csv"}) {
      rewritten += read_text(folder / name);
    }
    const double ledger_bytes = static_cast<double>(fs::file_size(folder / "batch_ledger.json"));
    std::vector<double> floors;
    for (int k = 0; k < 5; ++k) floors.push_back(write_and_sync_seconds(home.path() / "floor.bin", rewritten));
    const double floor = median(floors);

    const double t100 = around(100), t500 = around(500), t1000 = around(kRuns);
    state.counters["run_100_ms"] = 1e3 * t100;
    state.counters["run_500_ms"] = 1e3 * t500;
    state.counters["run_1000_ms"] = 1e3 * t1000;
    state.counters["floor_ms"] = 1e3 * floor;
    state.counters["growth_over_floor"] = (t1000 - t100) / floor;
    state.counters["rss_100_MB"] = rss_100 / 1e6;
    state.counters["rss_1000_MB"] = rss_1000 / 1e6;
    state.counters["rss_growth_over_ledger"] = (rss_1000 - rss_100) / ledger_bytes;
    state.counters["ledger_MB"] = ledger_bytes / 1e6;
    state.counters["ledger_bytes_per_run"] = ledger_bytes / kRuns;
    state.counters["rewritten_MB"] = static_cast<double>(rewritten.size()) / 1e6;
  }
}
BENCHMARK(BM_HeadlessBatchOfThousandRuns)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
