// Crash test of the Batches folder: real kestrum-studio --headless processes are killed with
// SIGKILL at random moments of start_batch, of a run bound to the active Batch with its
// acknowledgement, and of end_batch. Each restart re-sends the run ids the front end holds
// (recoverOnly, then acknowledge; reconcile when ambiguous), and the files must then agree:
// every bound run answered is in its Batch's ledger exactly once and nothing else is, no run is
// bound twice, to another Batch or for another recipe revision, no run happened twice, every ledger parses and pairs its runs with its run items, its statistics
// equal a recomputation, the session file, the marker and the CSV exports equal what the
// ledger gives, at most one Batch is active with the marker present exactly then, an
// interrupted end is active or completed with the finishing time of that attempt, an answered
// start or end took effect, no claim is left and the workspace is never blocked.
//
// The killed processes run with flushes to the device made free (no_flush.c): a SIGKILL stops
// the process, not the machine, so this changes nothing the test looks at and keeps each round
// cheap. Several workers run side by side, each with its own HOME. The loop ends at a count of kills
// or a time limit, whichever comes first, and prints the figures it reached and its seed
// (KESTRUM_CRASH_SEED repeats a run; KESTRUM_CRASH_KILLS and KESTRUM_CRASH_SECONDS change the
// bounds). A run with another revision of the recipe is asked now and then: it must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "application/batches/batch_csv.hpp"
#include "application/batches/batch_files.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "application/workflow_operations/runnable_recipe.hpp"
#include "platform/crash/child_round.hpp"
#include "platform/posix_file_system.hpp"
#include "records/batch.hpp"
#include "records/batch_statistics.hpp"
#include "records/recipe.hpp"
#include "records/workflow.hpp"
#include "records/workflow_requests.hpp"
#include "shell/held_operations.hpp"
#include "shell/host_process.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kDefaultKills = 100;  // each start of the instrumented program takes a second
#else
constexpr std::uint64_t kDefaultKills = 1000;
#endif
constexpr std::uint64_t kDefaultSeconds = 80;
// An answer the test needs may take as long as the program keeps working on it: a start of the
// sanitizer build takes tens of seconds on a loaded machine (20 s at a load of 55 on 15 cores),
// so no fixed wait tells a slow program from a hung one. A program that uses no processor time
// for kStallLimit while the answer is awaited has hung; kAnswerCap, and the end of the loop's
// time limit plus kAnswerCap for the whole test, only keep it inside its CTest timeout.
constexpr auto kStallLimit = std::chrono::seconds(20);
constexpr auto kAnswerCap = std::chrono::seconds(150);
// A probe that does not answer in time is killed like any other round.
constexpr auto kProbeWait = std::chrono::seconds(60);

std::uint64_t setting(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::strtoull(text, nullptr, 10) : fallback;
}

std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What the last, killed operation may have left.
struct Attempt {
  enum class Kind { none, start, run, end } kind = Kind::none;
  std::string batch_id;             // the Batch an end was asked to end
  std::uint64_t sent_ms = 0;        // the finishing time lies between these two
  std::uint64_t killed_ms = 0;
  std::optional<json::Value> answer;  // when the answer came before the kill
};

struct Figures {
  std::atomic<std::uint64_t> kills{0};
  std::atomic<std::uint64_t> answered_before_kill{0};
  std::atomic<std::uint64_t> starts{0};
  std::atomic<std::uint64_t> runs{0};
  std::atomic<std::uint64_t> ends{0};
  std::atomic<std::uint64_t> answered_runs{0};
  std::atomic<std::uint64_t> refused_revisions{0};
  std::atomic<std::uint64_t> interrupted_ends_completed{0};
  std::atomic<std::uint64_t> interrupted_ends_active{0};
  std::atomic<std::uint64_t> longest_start_us{0};
  std::atomic<std::uint64_t> longest_run_us{0};
  std::atomic<std::uint64_t> longest_end_us{0};
  // The longest wait for an answer the test cannot go on without, and when it began.
  std::atomic<std::uint64_t> longest_answer_us{0};
  std::atomic<std::uint64_t> longest_answer_at_ms{0};
  Clock::time_point begin = Clock::now();
};

void raise_to(std::atomic<std::uint64_t>& longest, std::uint64_t value) {
  std::uint64_t seen = longest;
  while (value > seen && !longest.compare_exchange_weak(seen, value)) {
  }
}

class Worker {
 public:
  Worker(std::uint64_t seed, Figures& figures, Clock::time_point hard_stop)
      : random_(seed),
        figures_(figures),
        hard_stop_(hard_stop),
        held_(records::to_json(application::testing::runnable_recipe()),
              [this](const json::Value& result) { note_result(result); },
              [](std::string text) { ADD_FAILURE() << text; }) {}

  // One round: start, re-send the held runs, check what the last kill left, send the next
  // operation, kill.
  void round() {
    HostProcess process({"--headless"}, home_.path(), environment());
    const std::string workspace = ask(process, R"({"id":0,"command":"get_batch_workspace","args":{}})");
    const HeldOperations::Ask untimed = [&](HeldOperations::Step, const std::string& command,
                                            const std::string& args) {
      return parsed(ask(process, R"({"id":1,"command":")" + command + R"(","args":)" + args + "}"));
    };
    EXPECT_TRUE(held_.resend_held(untimed)) << process.error_output();
    check_after_restart(workspace);
    if (::testing::Test::HasFailure()) return;
    remove_finished_batches();
    if (active_ && ++bound_rounds_ % 6 == 0) ask_another_revision(untimed);

    Attempt attempt;
    attempt.kind = !active_ ? Attempt::Kind::start
                   : std::uniform_int_distribution<int>(0, 3)(random_) == 0 ? Attempt::Kind::end
                                                                           : Attempt::Kind::run;
    if (attempt.kind == Attempt::Kind::end) attempt.batch_id = *active_;
    auto& window = attempt.kind == Attempt::Kind::start ? start_window_
                   : attempt.kind == Attempt::Kind::run ? run_window_
                                                        : end_window_;
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<std::int64_t>(0, static_cast<std::int64_t>(window.count()))(random_));
    // Every eighth round lets the operation answer before the kill: how long it took aims the
    // kills of the next rounds inside it, and the answer must have taken effect.
    const bool probe = ++rounds_ % 8 == 0;
    attempt.sent_ms = wall_ms();
    const auto sent = Clock::now();
    const auto kill_at = probe ? sent + kProbeWait : sent + delay;
    std::optional<std::string> answer;
    if (attempt.kind == Attempt::Kind::run) {
      // The run and its acknowledgement share one moment of death.
      const HeldOperations::Ask timed = [&](HeldOperations::Step, const std::string& command,
                                            const std::string& args) -> std::optional<json::Value> {
        const auto now = Clock::now();
        if (now >= kill_at) return std::nullopt;
        process.write(R"({"id":1,"command":")" + command + R"(","args":)" + args + "}\n");
        auto line = process.read_line(std::chrono::ceil<std::chrono::milliseconds>(kill_at - now));
        return line ? parsed(*line) : std::nullopt;
      };
      if (auto run = held_.run_new(timed, random_)) {
        answer = json::to_compact_text(*run);
        EXPECT_NE(HeldOperations::ok(*run), nullptr) << "a bound run failed: " << *answer;
      }
      if (!probe) std::this_thread::sleep_until(kill_at);
    } else {
      const std::string line = attempt.kind == Attempt::Kind::end
                                   ? std::string(R"({"id":1,"command":"end_batch","args":{}})")
                                   : R"({"id":1,"command":"start_batch","args":{"request":)" + request_ + "}}";
      process.write(line + "\n");
      if (probe) {
        answer = process.read_line(kProbeWait);
      } else {
        std::this_thread::sleep_until(kill_at);
      }
    }
    if (probe) {
      const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
      window = took * 5 / 4;
      raise_to(attempt.kind == Attempt::Kind::start ? figures_.longest_start_us
               : attempt.kind == Attempt::Kind::run ? figures_.longest_run_us
                                                    : figures_.longest_end_us,
               static_cast<std::uint64_t>(took.count()));
    }
    process.kill_now();
    attempt.killed_ms = wall_ms();
    ++figures_.kills;
    (attempt.kind == Attempt::Kind::start ? figures_.starts
     : attempt.kind == Attempt::Kind::run ? figures_.runs
                                          : figures_.ends)++;
    if (attempt.kind != Attempt::Kind::run) {
      if (!answer) answer = process.read_line(std::chrono::milliseconds(50));
      if (answer) {
        auto value = json::parse(*answer);
        ASSERT_TRUE(value) << *answer;
        attempt.answer = std::move(*value);
      }
    }
    if (answer) ++figures_.answered_before_kill;
    last_ = std::move(attempt);
  }

 private:
  std::map<std::string, std::string> environment() const {
    std::map<std::string, std::string> env{{"LD_PRELOAD", KESTRUM_NO_FLUSH_LIBRARY},
                                           {"KESTRUM_WORKFLOW_RUN_LOG", run_log().string()}};
    // The sanitizer runtime wants to come first; the preloaded library replaces two calls only.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + (asan != nullptr ? ":" : "") +
                          "verify_asan_link_order=0";
    return env;
  }

  std::string ask(HostProcess& process, const std::string& line) {
    process.write(line + "\n");
    const auto sent = Clock::now();
    std::string why;
    auto answer = await_answer(process, why);
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
    if (answer && static_cast<std::uint64_t>(waited.count()) > figures_.longest_answer_us) {
      raise_to(figures_.longest_answer_us, static_cast<std::uint64_t>(waited.count()));
      figures_.longest_answer_at_ms =
          static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sent - figures_.begin).count());
    }
    // Its standard error goes with its HOME at the end of the test, so it is printed here.
    EXPECT_TRUE(answer) << "no answer after " << std::chrono::duration<double>(waited).count() << " s to " << line
                        << ": " << why << "\nthe process " << process.describe_state() << "\nits standard error:\n"
                        << process.error_output();
    return answer.value_or("");
  }

  std::optional<std::string> await_answer(HostProcess& process, std::string& why) const {
    const auto sent = Clock::now();
    const auto cap = std::min(sent + kAnswerCap, hard_stop_);
    auto progressed = sent;
    std::optional<std::uint64_t> ticks = process.cpu_ticks();
    for (;;) {
      const auto asked = Clock::now();
      if (auto line = process.read_line(std::chrono::seconds(1))) return line;
      const auto now = Clock::now();
      // At the end of its output: wait for the process to be gone rather than spin.
      if (now - asked < std::chrono::milliseconds(500)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!process.running()) {
        why = "the process ended";
        return std::nullopt;
      }
      if (auto used = process.cpu_ticks(); used != ticks) {
        ticks = used;
        progressed = now;
      }
      if (now - progressed >= kStallLimit) {
        why = "hung: it used no processor time for " + std::to_string(kStallLimit.count()) + " s";
        return std::nullopt;
      }
      if (now >= cap) {
        why = "still working when the test had to end";
        return std::nullopt;
      }
    }
  }

  fs::path run_log() const { return home_.path() / "physical_runs.log"; }

  static std::optional<json::Value> parsed(const std::string& line) {
    auto value = json::parse(line);
    EXPECT_TRUE(value) << "an unparsable answer: " << line;
    return value ? std::optional(std::move(*value)) : std::nullopt;
  }

  // Every run answered, first or on recovery, is bound to the Batch active when it was sent.
  void note_result(const json::Value& value) {
    auto result = records::from_borrowed_value<model::WorkflowRunResult>(value);
    ASSERT_TRUE(result) << "a run answer that is no result: " << json::to_compact_text(value);
    EXPECT_TRUE(result->batch_binding_known);
    EXPECT_EQ(result->active_batch_id, active_) << "a run bound to another Batch than the active one";
    if (result->active_batch_id) answered_[result->run_id] = *result->active_batch_id;
    ++figures_.answered_runs;
  }

  // A run of another revision of the recipe is refused before any physical run.
  void ask_another_revision(const HeldOperations::Ask& ask) {
    model::RecipeDocument other = application::testing::runnable_recipe();
    other.revision += 1;
    const std::string runs_before = read_text(run_log());
    auto answer = held_.run_new(ask, random_, records::to_json(other));
    ASSERT_TRUE(answer);
    EXPECT_EQ(HeldOperations::code(*answer), "batch_recipe_mismatch") << json::to_compact_text(*answer);
    EXPECT_EQ(read_text(run_log()), runs_before) << "a refused run was run";
    ++figures_.refused_revisions;
  }

  // Each answered bound run is once in its Batch's ledger, every ledger run was answered, for
  // the Batch's recipe revision, and no run is in two ledgers or ran twice.
  void check_bound_runs(const std::vector<model::BatchLedger>& ledgers) {
    std::map<std::string, int> physical;
    std::ifstream log(run_log());
    for (std::string line; std::getline(log, line);) {
      EXPECT_EQ(++physical[line], 1) << "a run happened twice: " << line;
    }
    std::map<std::string, std::string> in_ledgers;
    for (const auto& ledger : ledgers) {
      std::set<std::string> operations;
      for (const auto& run : ledger.runs) {
        const std::string& batch = ledger.session.batch_id;
        EXPECT_TRUE(in_ledgers.emplace(run.run_id, batch).second) << "a run bound twice: " << run.run_id;
        EXPECT_TRUE(operations.insert(run.operation_id).second) << "an operation bound twice: " << run.operation_id;
        auto earlier = bound_in_.emplace(run.run_id, batch).first;
        EXPECT_EQ(earlier->second, batch) << "a run moved to another Batch: " << run.run_id;
        EXPECT_EQ(run.recipe_id, ledger.session.recipe_id);
        EXPECT_EQ(run.recipe_revision, ledger.session.recipe_revision) << "a run of another revision is bound";
        auto answered = answered_.find(run.run_id);
        EXPECT_TRUE(answered != answered_.end() && answered->second == batch)
            << "a ledger run no answer gave: " << run.run_id;
      }
    }
    for (const auto& [run, batch] : answered_) {
      auto found = in_ledgers.find(run);
      EXPECT_TRUE(found != in_ledgers.end() && found->second == batch)
          << "an answered bound run is missing from its ledger: " << run << " in " << batch;
    }
  }

  void check_after_restart(const std::string& workspace_answer) {
    auto answer = json::parse(workspace_answer);
    ASSERT_TRUE(answer) << workspace_answer;
    ASSERT_NE(answer->as_object().find("ok"), nullptr) << "the workspace is blocked: " << workspace_answer;

    const fs::path root = home_.path() / "Pictures/KESTRUM Studio/Batches";
    ASSERT_FALSE(fs::exists(root / "batch_initializing.lock")) << "a claim was left";
    std::vector<model::BatchLedger> ledgers;
    platform::PosixFileSystem posix;
    platform::SequenceUuidSource uuids;
    const platform::DurablePorts ports{posix, uuids};
    for (const auto& entry : fs::directory_iterator(root)) {
      if (!entry.is_directory()) continue;
      const fs::path ledger_path = entry.path() / "batch_ledger.json";
      if (!fs::exists(ledger_path)) continue;  // a start that never committed its ledger
      auto ledger = application::read_batch_ledger_file(ports, root, ledger_path);
      ASSERT_TRUE(ledger) << ledger.error().message;
      check_projections(*ledger, entry.path());
      ledgers.push_back(std::move(*ledger));
    }
    std::vector<const model::BatchLedger*> active;
    for (const auto& l : ledgers) {
      if (l.session.status == model::BatchSessionStatus::Active) active.push_back(&l);
    }
    ASSERT_LE(active.size(), 1u) << "more than one active Batch";
    const fs::path marker = root / "active_batch.json";
    ASSERT_EQ(fs::exists(marker), active.size() == 1) << "the marker does not follow the active Batch";
    if (!active.empty()) {
      auto on_disk = records::from_json_slice<model::BatchSessionInfo>(read_text(marker));
      ASSERT_TRUE(on_disk) << on_disk.error().display();
      EXPECT_EQ(*on_disk, active.front()->session);
      const json::Value* reported = answer->as_object().find("ok")->as_object().find("activeBatch");
      EXPECT_EQ(*reported, records::to_value(active.front()->session));
    }
    check_last_attempt(ledgers);
    check_bound_runs(ledgers);
    active_ = active.empty() ? std::nullopt : std::optional(active.front()->session.batch_id);
  }

  void check_projections(const model::BatchLedger& ledger, const fs::path& folder) {
    model::BatchSessionInfo recomputed = ledger.session;
    records::update_batch_statistics(recomputed);
    EXPECT_EQ(recomputed, ledger.session) << "statistics differ from a recomputation";
    auto session = records::from_json_slice<model::BatchSessionInfo>(read_text(folder / "batch_session.json"));
    ASSERT_TRUE(session) << session.error().display();
    EXPECT_EQ(*session, ledger.session);
    auto summary = records::from_json_slice<model::BatchSummaryDocument>(read_text(folder / "batch_summary.json"));
    ASSERT_TRUE(summary) << summary.error().display();
    EXPECT_EQ(*summary, records::make_batch_summary_document(ledger.session));
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(read_text(folder / "batch_summary.csv"), bom + application::build_batch_summary_csv(ledger.session));
    EXPECT_EQ(read_text(folder / "batch_runs.csv"), bom + application::build_batch_runs_csv(ledger));
    EXPECT_EQ(read_text(folder / "batch_tool_results.csv"), bom + application::build_batch_tool_results_csv(ledger).value());
  }

  const model::BatchLedger* find(const std::vector<model::BatchLedger>& ledgers, const std::string& id) {
    for (const auto& l : ledgers) {
      if (l.session.batch_id == id) return &l;
    }
    return nullptr;
  }

  void check_last_attempt(const std::vector<model::BatchLedger>& ledgers) {
    if (last_.answer) {
      EXPECT_EQ(last_.answer->as_object().find("error"), nullptr) << json::to_compact_text(*last_.answer);
    }
    const json::Value* answered = last_.answer ? last_.answer->as_object().find("ok") : nullptr;
    if (last_.kind == Attempt::Kind::start && answered != nullptr) {
      const model::BatchLedger* started = find(ledgers, answered->as_object().find("batchId")->as_string());
      ASSERT_NE(started, nullptr) << "an answered start is not on disk";
      EXPECT_EQ(started->session.status, model::BatchSessionStatus::Active);
    }
    if (last_.kind == Attempt::Kind::end) {
      const model::BatchLedger* ended = find(ledgers, last_.batch_id);
      ASSERT_NE(ended, nullptr) << "the Batch being ended is gone";
      if (ended->session.status == model::BatchSessionStatus::Completed) {
        ++figures_.interrupted_ends_completed;
        const std::uint64_t finished = ended->session.finished_at_ms.value_or(0);
        EXPECT_GE(finished, last_.sent_ms) << "the end's finishing time is not the interrupted attempt's";
        EXPECT_LE(finished, last_.killed_ms) << "the end's finishing time is not the interrupted attempt's";
      } else {
        ++figures_.interrupted_ends_active;
        EXPECT_EQ(answered, nullptr) << "an answered end left its Batch active";
      }
    }
  }

  // Completed Batches and starts that left only leftovers are removed between rounds (with the
  // process idle), so every start-up stays as short as the first.
  void remove_finished_batches() {
    const fs::path root = home_.path() / "Pictures/KESTRUM Studio/Batches";
    for (const auto& entry : fs::directory_iterator(root)) {
      if (!entry.is_directory()) continue;
      if (active_ && entry.path().filename() == *active_) continue;
      fs::remove_all(entry.path());
    }
    std::erase_if(answered_, [&](const auto& run) { return run.second != active_; });
  }

  TempHome home_;
  std::mt19937_64 random_;
  Figures& figures_;
  const Clock::time_point hard_stop_;
  std::optional<std::string> active_;
  Attempt last_;
  std::uint64_t rounds_ = 0;
  std::chrono::microseconds start_window_{20'000};
  std::chrono::microseconds run_window_{50'000};
  std::chrono::microseconds end_window_{20'000};
  const std::string request_ = [] {
    return records::to_json(model::BatchStartRequest{application::testing::runnable_recipe()});
  }();
  // Bound runs answered in the Batch still on disk: run id to Batch id.
  std::map<std::string, std::string> answered_;
  // Every run ever seen in a ledger, with its Batch.
  std::map<std::string, std::string> bound_in_;
  std::uint64_t bound_rounds_ = 0;
  HeldOperations held_;
};

TEST(BatchCrash, EveryKilledStartBoundRunAndEndLeavesFilesThatAgreeAfterTheRestart) {
  const std::uint64_t seed = crash::crash_seed();
  const std::uint64_t kills = setting("KESTRUM_CRASH_KILLS", kDefaultKills);
  const auto limit = std::chrono::seconds(setting("KESTRUM_CRASH_SECONDS", kDefaultSeconds));
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u);
  std::printf("batch crash test: seed %llu, %llu kills or %llds, %u workers\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(kills),
              static_cast<long long>(limit.count()), workers);
  std::fflush(stdout);

  Figures figures;
  const auto begin = figures.begin;
  const auto deadline = begin + limit;
  std::atomic<bool> failed{false};
  std::mutex report;
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      Worker worker(seed + w, figures, deadline + kAnswerCap);
      while (!failed && figures.kills < kills && Clock::now() < deadline) {
        worker.round();
        if (::testing::Test::HasFailure()) failed = true;
      }
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  auto n = [](const std::atomic<std::uint64_t>& figure) { return static_cast<unsigned long long>(figure.load()); };
  std::printf("batch crash test: %llu kills in %.1fs: %llu in starts, %llu in bound runs with their acknowledgement, "
              "%llu in ends; %llu answered before the kill\n",
              n(figures.kills), seconds, n(figures.starts), n(figures.runs), n(figures.ends),
              n(figures.answered_before_kill));
  std::printf("batch crash test: %llu bound run answers (first or recovered), %llu runs of another revision "
              "refused; interrupted ends found completed %llu, active %llu; longest answered start %.1f ms, "
              "run with acknowledgement %.1f ms, end %.1f ms; longest wait for a needed answer %.1f s, begun %.1f s into the test (at most %llds)\n",
              n(figures.answered_runs), n(figures.refused_revisions), n(figures.interrupted_ends_completed),
              n(figures.interrupted_ends_active), static_cast<double>(figures.longest_start_us.load()) / 1000.0,
              static_cast<double>(figures.longest_run_us.load()) / 1000.0,
              static_cast<double>(figures.longest_end_us.load()) / 1000.0,
              static_cast<double>(figures.longest_answer_us.load()) / 1e6,
              static_cast<double>(figures.longest_answer_at_ms.load()) / 1e3,
              static_cast<long long>(kAnswerCap.count()));
  std::fflush(stdout);
  EXPECT_GE(figures.kills.load(), std::min<std::uint64_t>(kills, 1)) << "no round completed";
}

}  // namespace
}  // namespace kestrum::testing
