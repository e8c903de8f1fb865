// Crash test of the Batches folder: real kestrum-studio --headless processes are killed with
// SIGKILL at random moments of start_batch and end_batch, each restart recovers, and the files
// must then agree: every ledger parses and pairs its runs with its run items, its statistics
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
// bounds).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "application/batches/batch_csv.hpp"
#include "application/batches/batch_files.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "platform/posix_file_system.hpp"
#include "records/batch.hpp"
#include "records/batch_statistics.hpp"
#include "records/workflow_requests.hpp"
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
  enum class Kind { none, start, end } kind = Kind::none;
  std::string batch_id;             // the Batch an end was asked to end
  std::uint64_t sent_ms = 0;        // the finishing time lies between these two
  std::uint64_t killed_ms = 0;
  std::optional<json::Value> answer;  // when the answer came before the kill
};

struct Figures {
  std::atomic<std::uint64_t> kills{0};
  std::atomic<std::uint64_t> answered_before_kill{0};
  std::atomic<std::uint64_t> starts{0};
  std::atomic<std::uint64_t> ends{0};
  std::atomic<std::uint64_t> interrupted_ends_completed{0};
  std::atomic<std::uint64_t> interrupted_ends_active{0};
  std::atomic<std::uint64_t> longest_start_us{0};
  std::atomic<std::uint64_t> longest_end_us{0};
};

class Worker {
 public:
  Worker(std::uint64_t seed, Figures& figures) : random_(seed), figures_(figures) {}

  // One round: start, check what the last kill left, send the next operation, kill.
  void round() {
    HostProcess process({"--headless"}, home_.path(), environment());
    const std::string workspace = ask(process, R"({"id":0,"command":"get_batch_workspace","args":{}})");
    check_after_restart(workspace);
    if (::testing::Test::HasFailure()) return;
    remove_finished_batches();

    const bool end = active_.has_value();
    Attempt attempt;
    attempt.kind = end ? Attempt::Kind::end : Attempt::Kind::start;
    if (end) attempt.batch_id = *active_;
    const std::string line = end ? std::string(R"({"id":1,"command":"end_batch","args":{}})")
                                 : R"({"id":1,"command":"start_batch","args":{"request":)" + request_ + "}}";
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(
        0, static_cast<std::int64_t>((end ? end_window_ : start_window_).count()))(random_));
    // Every eighth round lets the operation answer before the kill: how long it took aims the
    // kills of the next rounds inside it, and the answer must have taken effect.
    const bool probe = ++rounds_ % 8 == 0;
    attempt.sent_ms = wall_ms();
    const auto sent = Clock::now();
    process.write(line + "\n");
    std::optional<std::string> answer;
    if (probe) {
      answer = process.read_line(std::chrono::seconds(60));
      auto& window = end ? end_window_ : start_window_;
      const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
      window = took * 5 / 4;
      auto& longest = end ? figures_.longest_end_us : figures_.longest_start_us;
      std::uint64_t seen = longest;
      while (static_cast<std::uint64_t>(took.count()) > seen &&
             !longest.compare_exchange_weak(seen, static_cast<std::uint64_t>(took.count()))) {
      }
    } else {
      std::this_thread::sleep_for(delay);
    }
    process.kill_now();
    attempt.killed_ms = wall_ms();
    ++figures_.kills;
    (end ? figures_.ends : figures_.starts)++;
    if (!answer) answer = process.read_line(std::chrono::milliseconds(50));
    if (answer) {
      auto parsed = json::parse(*answer);
      ASSERT_TRUE(parsed) << *answer;
      attempt.answer = std::move(*parsed);
      ++figures_.answered_before_kill;
    }
    last_ = std::move(attempt);
  }

 private:
  static std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> env{{"LD_PRELOAD", KESTRUM_NO_FLUSH_LIBRARY}};
    // The sanitizer runtime wants to come first; the preloaded library replaces two calls only.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + (asan != nullptr ? ":" : "") +
                          "verify_asan_link_order=0";
    return env;
  }

  std::string ask(HostProcess& process, const std::string& line) {
    process.write(line + "\n");
    auto answer = process.read_line(std::chrono::seconds(60));
    EXPECT_TRUE(answer) << "no answer to " << line << "\n" << process.error_output();
    return answer.value_or("");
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
  }

  TempHome home_;
  std::mt19937_64 random_;
  Figures& figures_;
  std::optional<std::string> active_;
  Attempt last_;
  std::uint64_t rounds_ = 0;
  std::chrono::microseconds start_window_{20'000};
  std::chrono::microseconds end_window_{20'000};
  const std::string request_ = [] {
    model::RecipeDocument recipe;
    recipe.recipe_id = "recipe-42";
    recipe.revision = 7;
    recipe.draft.name = "Crash line";
    return records::to_json(model::BatchStartRequest{recipe});
  }();
};

TEST(BatchCrash, EveryKilledStartAndEndLeavesFilesThatAgreeAfterTheRestart) {
  const std::uint64_t seed = setting("KESTRUM_CRASH_SEED", std::random_device{}());
  const std::uint64_t kills = setting("KESTRUM_CRASH_KILLS", kDefaultKills);
  const auto limit = std::chrono::seconds(setting("KESTRUM_CRASH_SECONDS", kDefaultSeconds));
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u);
  std::printf("batch crash test: seed %llu, %llu kills or %llds, %u workers\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(kills),
              static_cast<long long>(limit.count()), workers);

  Figures figures;
  const auto begin = Clock::now();
  const auto deadline = begin + limit;
  std::atomic<bool> failed{false};
  std::mutex report;
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      Worker worker(seed + w, figures);
      while (!failed && figures.kills < kills && Clock::now() < deadline) {
        worker.round();
        if (::testing::Test::HasFailure()) failed = true;
      }
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  std::printf("batch crash test: %llu kills (%llu starts, %llu ends; %llu answered before the kill) in %.1fs; "
              "interrupted ends found completed %llu, active %llu; longest answered start %.1f ms, end %.1f ms\n",
              static_cast<unsigned long long>(figures.kills.load()),
              static_cast<unsigned long long>(figures.starts.load()),
              static_cast<unsigned long long>(figures.ends.load()),
              static_cast<unsigned long long>(figures.answered_before_kill.load()), seconds,
              static_cast<unsigned long long>(figures.interrupted_ends_completed.load()),
              static_cast<unsigned long long>(figures.interrupted_ends_active.load()),
              static_cast<double>(figures.longest_start_us.load()) / 1000.0,
              static_cast<double>(figures.longest_end_us.load()) / 1000.0);
  EXPECT_GE(figures.kills.load(), std::min<std::uint64_t>(kills, 1)) << "no round completed";
}

}  // namespace
}  // namespace kestrum::testing
