// A start of the program on a station with history: 10,000 run folders in WorkflowRuns, ten
// Batches of 1,000 bound runs each (nine completed, one active with its marker) and 1,000
// recipes, all as the last clean stop left them, on the disk of the build. Each iteration
// builds the application in process with the headless host's own composition (`setup_app`:
// data folder, instance lock, Pictures folder, AppState, runtime, dispatcher) and ends when
// the answer of a first `get_system_status` is in hand.
//
// The floor, measured in the same iteration: one pass through the file-system port over
// what the start must read: every file of the Batches folder read once (ledgers, and the
// projections and marker it compares with them) and the listings of the Batches and
// WorkflowRuns folders. `over_floor` is the start over that floor; `files_written` counts
// the files the start created or replaced (a clean start writes none). Target: at most 1.5
// and 0. Repeated starts share one process, so folders it made durable once are not synced
// again; the first start, which creates the roots and the lock file, is not measured.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "batch_history.hpp"
#include "platform/posix_file_system.hpp"
#include "recipe_library.hpp"
#include "shell/startup.hpp"

namespace {

namespace fs = std::filesystem;
namespace bench = kestrum::bench;
namespace platform = kestrum::platform;
namespace shell = kestrum::shell;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Station {
  fs::path home;
  fs::path batches;
  fs::path workflow;
};

Station prepare_station() {
  Station station;
  station.home = bench::scratch_folder("startup");
  ::setenv("HOME", station.home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (station.home / ".local/share").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (station.home / ".local/state").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (station.home / ".config").c_str(), 1);
  const fs::path data = station.home / ".local/share" / shell::kApplicationIdentifier;
  const fs::path studio = station.home / "Pictures" / shell::kProductName;
  station.batches = studio / "Batches";
  station.workflow = studio / "WorkflowRuns";
  fs::create_directories(station.batches);
  fs::create_directories(station.workflow);
  bench::write_recipe_library(data / "recipes", 1000);
  if (!bench::write_batch_history(station.batches, station.workflow, {10, 1000, true})) station.home.clear();
  return station;
}

// What tells a file replaced or written in place apart from one left alone.
struct FileMark {
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileMark&) const = default;
};

std::map<std::string, FileMark> marks(const fs::path& root) {
  std::map<std::string, FileMark> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    found[entry.path().native()] = {status.st_ino, status.st_mtim.tv_sec * 1'000'000'000 + status.st_mtim.tv_nsec};
  }
  return found;
}

std::size_t files_written(const std::map<std::string, FileMark>& before, const std::map<std::string, FileMark>& after) {
  std::size_t written = 0;
  for (const auto& [path, mark] : after) {
    const auto was = before.find(path);
    if (was == before.end() || !(was->second == mark)) ++written;
  }
  return written;
}

// One start to the answer of its first command; false when either fails.
bool start_and_answer() {
  auto running = shell::setup_app(shell::HeldLockNotice::one_line);
  if (!running) return false;
  std::promise<kestrum::app::CommandAnswer> answered;
  auto answer = answered.get_future();
  (*running)->dispatcher->invoke_handler("get_system_status", "{}", [&answered](kestrum::app::CommandAnswer a) {
    answered.set_value(std::move(a));
  });
  return answer.get().kind == kestrum::app::CommandAnswer::Kind::json;
}

void BM_StartWithHistory(benchmark::State& state) {
  const Station station = prepare_station();
  if (station.home.empty()) {
    state.SkipWithError("could not prepare the station");
    return;
  }
  if (!start_and_answer()) {
    state.SkipWithError("the first start failed");
    return;
  }
  platform::FileSystem& plain = platform::posix_file_system();
  std::vector<double> start, floor, written;
  for (auto _ : state) {
    const auto before = marks(station.home);
    const auto begin = Clock::now();
    const bool answered = start_and_answer();
    const auto end = Clock::now();
    if (!answered) {
      state.SkipWithError("the start or its first command failed");
      break;
    }
    start.push_back(ms(end - begin));
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    written.push_back(static_cast<double>(files_written(before, marks(station.home))));

    const auto floor_begin = Clock::now();
    std::size_t seen = 0;
    for (const fs::path& folder : {station.batches, station.workflow}) {
      if (auto listed = plain.list_directory(folder)) seen += listed->size();
    }
    seen += kestrum::bench::read_every_file_once(plain, station.batches);
    benchmark::DoNotOptimize(seen);
    floor.push_back(ms(Clock::now() - floor_begin));
  }
  state.counters["start_ms"] = median(start);
  state.counters["floor_ms"] = median(floor);
  state.counters["over_floor"] = median(start) / median(floor);
  state.counters["files_written"] = median(written);
  fs::remove_all(station.home);
}
BENCHMARK(BM_StartWithHistory)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
