// Batch file work on the real file system, in a folder on the build disk (fsync reaches the
// device): binding the 1,000th and the 10,000th Workflow result to the active Batch, ending a
// Batch of 10,000 results, and the start-up's recovery of ten Batches of 1,000 results. Each
// result holds a 4-ROI inspection and 3 tools.
//
// Every file call is timed, so that a binding splits into (a) building and committing the
// ledger (from the first file call to the end of the ledger's last), (b) the marker and the
// projections (up to the end of the last file call) and (c) the rest, the work beyond the
// whole-file rewrites (before the first file call and after the last), and (b) further into
// each file's share ("<file>_ms", as the end reports them). Figures are medians of
// the iterations, each adding one result. Each iteration also measures the floor of its
// binding: writing and syncing the ledger's new bytes once, to a file of their own, and
// `over_floor` is the binding over that floor (`commit_floor_ms`: one durable commit of the
// same bytes, whose two synced copies the ledger's commit needs). Targets: (c) under 1 % of (a) at both sizes,
// the 10,000th binding at most 12 times the 1,000th and at most 1.5 times its floor; an end
// at most twice its own ledger commit. The 10,000th binding runs once more in memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app/dispatch/job_pool.hpp"
#include "application/batches/batch_files.hpp"
#include "batch_history.hpp"
#include "application/batches/batch_workspace.hpp"
#include "platform/durable_file.hpp"
#include "platform/posix_file_system.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"
#include "records/batch_statistics.hpp"
#include "records/recipe_fingerprint.hpp"

namespace {

namespace fs = std::filesystem;
namespace app = kestrum::application;
namespace model = kestrum::model;
namespace platform = kestrum::platform;
namespace records = kestrum::records;
using Clock = std::chrono::steady_clock;

// The real file system with the start and end of every call noted, and the path it concerns.
class TimedFileSystem final : public platform::FileSystem {
 public:
  enum class Kind { other, rename, open, read };
  struct Call {
    Clock::time_point begin, end;
    std::string path;
    Kind kind = Kind::other;
  };
  std::vector<Call> calls;

  // The kind of the call just made on this thread's behalf is set by the caller under the
  // same lock, so calls from several threads are noted whole.
  template <class F>
  auto timed(const platform::Path& path, F f, Kind kind = Kind::other) {
    Call call{Clock::now(), {}, path.native(), kind};
    auto result = f();
    call.end = Clock::now();
    const std::lock_guard lock(mutex_);
    calls.push_back(std::move(call));
    return result;
  }
  platform::Path path_of(platform::FileHandle f) const {
    const std::lock_guard lock(mutex_);
    return names_.contains(f.id) ? names_.at(f.id) : platform::Path{};
  }
  void name(platform::FileHandle f, const platform::Path& p) {
    const std::lock_guard lock(mutex_);
    names_[f.id] = p;
  }
  bool serves_concurrent_calls() const override { return inner_.serves_concurrent_calls(); }

  std::expected<platform::FileHandle, platform::IoError> open(const platform::Path& p) override {
    auto h = timed(p, [&] { return inner_.open(p); });
    if (h) name(*h, p);
    return h;
  }
  std::expected<platform::FileHandle, platform::IoError> open_no_follow(const platform::Path& p) override {
    auto h = timed(p, [&] { return inner_.open_no_follow(p); }, Kind::open);
    if (h) name(*h, p);
    return h;
  }
  std::expected<platform::FileHandle, platform::IoError> create_exclusive(const platform::Path& p, std::uint32_t m) override {
    auto h = timed(p, [&] { return inner_.create_exclusive(p, m); });
    if (h) name(*h, p);
    return h;
  }
  std::expected<void, platform::IoError> write(platform::FileHandle f, std::string_view b) override {
    return timed(path_of(f), [&] { return inner_.write(f, b); });
  }
  std::expected<void, platform::IoError> write_gathered(platform::FileHandle f,
                                                       std::span<const std::string_view> parts) override {
    return timed(path_of(f), [&] { return inner_.write_gathered(f, parts); });
  }
  std::expected<std::string, platform::IoError> read_file(const platform::Path& p) override {
    return timed(p, [&] { return inner_.read_file(p); });
  }
  std::expected<platform::NoFollowRead, platform::IoError> read_file_no_follow(const platform::Path& p) override {
    return timed(p, [&] { return inner_.read_file_no_follow(p); });
  }
  std::expected<void, platform::IoError> fsync(platform::FileHandle f) override {
    return timed(path_of(f), [&] { return inner_.fsync(f); });
  }
  // Flushed together as the real port flushes them, timed as one call on the first file.
  std::expected<void, platform::FlushFailure> fsync_together(std::span<const platform::FileHandle> files) override {
    if (files.empty()) return {};
    return timed(path_of(files.front()), [&] { return inner_.fsync_together(files); });
  }
  std::expected<void, platform::IoError> close(platform::FileHandle f) override {
    return timed(path_of(f), [&] { return inner_.close(f); });
  }
  std::expected<void, platform::IoError> rename(const platform::Path& a, const platform::Path& b) override {
    return timed(b, [&] { return inner_.rename(a, b); }, Kind::rename);
  }
  std::expected<void, platform::IoError> unlink(const platform::Path& p) override {
    return timed(p, [&] { return inner_.unlink(p); });
  }
  std::expected<void, platform::IoError> mkdir(const platform::Path& p) override {
    return timed(p, [&] { return inner_.mkdir(p); });
  }
  std::expected<void, platform::IoError> rmdir(const platform::Path& p) override {
    return timed(p, [&] { return inner_.rmdir(p); });
  }
  std::expected<void, platform::IoError> sync_directory(const platform::Path& p) override {
    return timed(p, [&] { return inner_.sync_directory(p); });
  }
  std::expected<std::vector<platform::DirectoryEntry>, platform::IoError> list_directory(const platform::Path& p) override {
    return timed(p, [&] { return inner_.list_directory(p); });
  }
  std::expected<platform::FileStatus, platform::IoError> stat(const platform::Path& p) override {
    return timed(p, [&] { return inner_.stat(p); });
  }
  std::expected<platform::FileStatus, platform::IoError> lstat(const platform::Path& p) override {
    return timed(p, [&] { return inner_.lstat(p); });
  }
  std::expected<std::int64_t, platform::IoError> modification_time(const platform::Path& p) override {
    return timed(p, [&] { return inner_.modification_time(p); });
  }
  std::expected<std::size_t, platform::IoError> read(platform::FileHandle f, std::span<char> b) override {
    return timed(path_of(f), [&] { return inner_.read(f, b); }, Kind::read);
  }
  std::expected<platform::FileHandle, platform::IoError> create_unnamed(const platform::Path& p, std::uint32_t m) override {
    auto h = timed(p, [&] { return inner_.create_unnamed(p, m); });
    if (h) name(*h, p);
    return h;
  }
  std::expected<void, platform::IoError> link(platform::FileHandle f, const platform::Path& p) override {
    return timed(p, [&] { return inner_.link(f, p); });
  }
  std::expected<void, platform::IoError> flock(platform::FileHandle f) override {
    return timed(path_of(f), [&] { return inner_.flock(f); });
  }
  std::expected<platform::FileStatus, platform::IoError> fstat(platform::FileHandle f) override {
    return timed(path_of(f), [&] { return inner_.fstat(f); });
  }
  std::expected<platform::Path, platform::IoError> canonical(const platform::Path& p) override {
    return timed(p, [&] { return inner_.canonical(p); });
  }

 private:
  platform::FileSystem& inner_ = platform::posix_file_system();
  mutable std::mutex mutex_;
  std::map<int, platform::Path> names_;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

using kestrum::bench::scratch_folder;

model::RecipeDocument recipe() { return kestrum::bench::bench_recipe(); }

model::WorkflowRunResult result(const std::string& batch_id, const std::string& fingerprint, std::size_t n) {
  return kestrum::bench::bench_result(batch_id, fingerprint, n);
}

struct Setup {
  fs::path root;
  std::string batch_id = "1760000000000_Bench_line_abcdef";
  std::string fingerprint = records::fingerprint_recipe(recipe().draft).value();
};

// A Batch holding `runs` results, written once and recovered as a start-up does.
app::BatchWorkspace prepared(TimedFileSystem& fs_, platform::UuidSource& uuids, const Setup& s, std::size_t runs) {
  const platform::DurablePorts ports{fs_, uuids};
  model::BatchLedger ledger;
  ledger.session = records::new_batch_session(recipe(), s.fingerprint, s.batch_id,
                                              app::batch_path_text(s.root / s.batch_id), 1'760'000'000'000);
  for (std::size_t n = 1; n <= runs; ++n) {
    ledger.runs.push_back(result(s.batch_id, s.fingerprint, n));
    ledger.session.run_items.push_back(records::make_batch_run_item(ledger.runs.back()));
  }
  records::update_batch_statistics(ledger.session);
  if (!app::write_batch_ledger_and_session_files(ports, ledger) ||
      !app::write_batch_json_file(ports, s.root / "active_batch.json", ledger.session, "active_batch")) {
    std::fprintf(stderr, "could not prepare the Batch\n");
    std::abort();
  }
  return app::recover_batch_initialization(ports, s.root);
}

constexpr const char* kBatchFiles[] = {"batch_ledger.json", "batch_session.json", "batch_summary.json",
                                       "batch_summary.csv", "batch_runs.csv", "batch_tool_results.csv",
                                       "active_batch.json"};

// Each file's share of the calls, from the end of the previous file's last call (or `begin`)
// to the end of its own last call.
void add_per_file_shares(const std::vector<TimedFileSystem::Call>& calls, Clock::time_point begin,
                         std::map<std::string, std::vector<double>>& per_file) {
  std::map<std::string, Clock::time_point> last_end;
  for (const auto& call : calls) {
    for (const char* file : kBatchFiles) {
      if (call.path.find(file) != std::string::npos) last_end[file] = std::max(last_end[file], call.end);
    }
  }
  std::vector<std::pair<Clock::time_point, std::string>> order;
  for (const auto& [file, at] : last_end) order.emplace_back(at, file);
  std::sort(order.begin(), order.end());
  Clock::time_point previous = begin;
  for (const auto& [at, file] : order) {
    per_file[file].push_back(ms(at - previous));
    previous = at;
  }
}

void BM_BindResult(benchmark::State& state) {
  const auto existing = static_cast<std::size_t>(state.range(0)) - 1;
  Setup setup;
  setup.root = state.range(1) == 0 ? scratch_folder("bind") : kestrum::bench::memory_scratch_folder("bind");
  if (setup.root.empty()) {
    state.SkipWithError("no tmpfs at /dev/shm");
    return;
  }
  TimedFileSystem timed;
  platform::RandomUuidSource uuids;
  app::BatchWorkspace workspace = prepared(timed, uuids, setup, existing);
  std::vector<double> a, b, c, total, floor, commit_floor;
  std::map<std::string, std::vector<double>> per_file;
  platform::FileSystem& plain = platform::posix_file_system();
  const fs::path ledger_path = setup.root / setup.batch_id / "batch_ledger.json";
  const fs::path floor_path = setup.root / "floor.bin";
  std::size_t ledger_bytes = 0;
  std::size_t n = existing;
  for (auto _ : state) {
    const auto run = result(setup.batch_id, setup.fingerprint, ++n);
    timed.calls.clear();
    const auto begin = Clock::now();
    auto recorded = app::record_workflow_result_in_batch(workspace, run);
    const auto end = Clock::now();
    if (!recorded || !*recorded) {
      state.SkipWithError(recorded ? "not recorded" : recorded.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(recorded);
    Clock::time_point ledger_end = timed.calls.front().begin;
    for (const auto& call : timed.calls) {
      if (call.path.find("batch_ledger.json") != std::string::npos) ledger_end = call.end;
    }
    a.push_back(ms(ledger_end - timed.calls.front().begin));
    b.push_back(ms(timed.calls.back().end - ledger_end));
    c.push_back(ms(timed.calls.front().begin - begin) + ms(end - timed.calls.back().end));
    total.push_back(ms(end - begin));
    add_per_file_shares(timed.calls, begin, per_file);
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());

    // The floor: the same ledger bytes written and synced once.
    auto bytes = plain.read_file(ledger_path);
    if (!bytes) {
      state.SkipWithError("the ledger cannot be read back");
      break;
    }
    ledger_bytes = bytes->size();
    const auto floor_begin = Clock::now();
    auto file = plain.create_exclusive(floor_path);
    if (!file || !plain.write(*file, *bytes) || !plain.fsync(*file) || !plain.close(*file)) {
      state.SkipWithError("the floor file cannot be written");
      break;
    }
    floor.push_back(ms(Clock::now() - floor_begin));
    (void)plain.unlink(floor_path);
    // And one durable commit of them, as the ledger's own commit makes it (two synced copies).
    const auto commit_begin = Clock::now();
    if (!kestrum::platform::commit_file_durably(platform::DurablePorts{plain, uuids}, floor_path, *bytes, "bench_floor")) {
      state.SkipWithError("the floor commit failed");
      break;
    }
    commit_floor.push_back(ms(Clock::now() - commit_begin));
    (void)plain.unlink(floor_path);
  }
  state.counters["floor_ms"] = median(floor);
  state.counters["commit_floor_ms"] = median(commit_floor);
  state.counters["over_floor"] = median(total) / median(floor);
  state.counters["ledger_bytes_per_run"] = static_cast<double>(ledger_bytes) / static_cast<double>(n);
  state.counters["a_ledger_ms"] = median(a);
  state.counters["b_marker_projections_ms"] = median(b);
  state.counters["c_rest_ms"] = median(c);
  state.counters["c_of_a_percent"] = 100.0 * median(c) / median(a);
  state.counters["total_ms"] = median(total);
  for (const auto& [file, values] : per_file) state.counters[file + "_ms"] = median(values);
  fs::remove_all(setup.root);
}
// Second argument: 0 on the build disk, 1 in memory, where the disk's bandwidth does not bound
// the two synced copies a commit makes.
BENCHMARK(BM_BindResult)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_EndBatch(benchmark::State& state) {
  const auto runs = static_cast<std::size_t>(state.range(0));
  std::map<std::string, std::vector<double>> per_file;
  std::vector<double> total;
  for (auto _ : state) {
    state.PauseTiming();
    Setup setup;
    setup.root = scratch_folder("end");
    TimedFileSystem timed;
    platform::RandomUuidSource uuids;
    app::BatchWorkspace workspace = prepared(timed, uuids, setup, runs);
    timed.calls.clear();
    state.ResumeTiming();
    const auto begin = Clock::now();
    auto ended = app::end_active_batch(workspace, 1'760'000'100'000);
    const auto end = Clock::now();
    state.PauseTiming();
    if (!ended || !*ended) {
      state.SkipWithError("the end failed");
      break;
    }
    add_per_file_shares(timed.calls, begin, per_file);
    total.push_back(ms(end - begin));
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    fs::remove_all(setup.root);
    state.ResumeTiming();
  }
  state.counters["total_ms"] = median(total);
  for (const auto& [file, values] : per_file) state.counters[file + "_ms"] = median(values);
  state.counters["total_of_ledger_commit"] = median(total) / median(per_file["batch_ledger.json"]);
}
BENCHMARK(BM_EndBatch)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A start-up's Batch recovery with history: ten Batches of 1,000 runs each, nine completed and
// one active with its marker, all as the last stop left them. Its floor is reading every
// file of the Batches folder once, in the same iteration; `files_written` counts the files a
// start published (a start with nothing to repair should publish none).
void BM_RecoverWithHistory(benchmark::State& state) {
  // 0: the Batches read one after another; 1: spread over a job pool as the program's runtime
  // has it.
  std::unique_ptr<kestrum::app::JobPool> pool;
  if (state.range(0) == 1) pool = std::make_unique<kestrum::app::JobPool>(kestrum::app::JobPool::default_size());
  const kestrum::domain::JobRunner* jobs = pool ? pool.get() : &kestrum::domain::sequential_jobs();
  const fs::path root = scratch_folder("recover");
  platform::RandomUuidSource uuids;
  if (!kestrum::bench::write_batch_history(root, root.parent_path() / "WorkflowRuns", {})) {
    state.SkipWithError("could not prepare the Batches");
    return;
  }
  platform::FileSystem& plain = platform::posix_file_system();
  std::vector<double> recover, floor, written, ledger_reads;
  for (auto _ : state) {
    TimedFileSystem timed;
    const auto begin = Clock::now();
    {
      app::BatchWorkspace workspace = app::recover_batch_initialization({timed, uuids}, root, *jobs);
      if (!workspace.active_batch || workspace.unresolved_error) {
        state.SkipWithError("the recovery found no active Batch");
        break;
      }
      benchmark::DoNotOptimize(workspace);
    }
    const auto end = Clock::now();
    std::size_t published = 0;
    for (const auto& call : timed.calls) {
      if (call.kind == TimedFileSystem::Kind::rename && call.path.find(".bak") == std::string::npos) ++published;
    }
    written.push_back(static_cast<double>(published));
    // Reading a ledger spans its opening to its last read: the ledgers are parsed as they are read.
    std::map<std::string, std::pair<Clock::time_point, Clock::time_point>> ledger_spans;
    for (const auto& call : timed.calls) {
      if (call.path.size() < 17 || call.path.compare(call.path.size() - 17, 17, "batch_ledger.json") != 0) continue;
      if (call.kind != TimedFileSystem::Kind::open && call.kind != TimedFileSystem::Kind::read) continue;
      auto [span, fresh] = ledger_spans.try_emplace(call.path, call.begin, call.end);
      if (!fresh) span->second.second = call.end;
    }
    double ledger_ms = 0;
    for (const auto& [path, span] : ledger_spans) ledger_ms += ms(span.second - span.first);
    ledger_reads.push_back(ledger_ms);
    recover.push_back(ms(end - begin));
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());

    // The floor: every file of the folder read once.
    const auto floor_begin = Clock::now();
    const std::size_t bytes = kestrum::bench::read_every_file_once(plain, root);
    benchmark::DoNotOptimize(bytes);
    floor.push_back(ms(Clock::now() - floor_begin));
  }
  state.counters["recover_ms"] = median(recover);
  state.counters["floor_ms"] = median(floor);
  state.counters["over_floor"] = median(recover) / median(floor);
  state.counters["files_written"] = median(written);
  state.counters["ledger_reading_ms"] = median(ledger_reads);
  fs::remove_all(root);
}
BENCHMARK(BM_RecoverWithHistory)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
