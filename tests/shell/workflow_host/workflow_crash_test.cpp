// Real --headless processes killed (SIGKILL, through the file-system kill switch) at random
// moments of runs, commits, acknowledgements, reconciliations and start-up replays, each
// followed by a restart in the same HOME where a front end re-sends every id it holds
// (recoverOnly, then acknowledge; reconcile and acknowledge when the outcome is ambiguous).
// After each check: no acknowledged run lost, no physical run twice, no unreadable file, no
// journal or "commit-pending" intent after the guard, at most one folder per id, and every
// id committed, reconciled or never started. Bounded by count and time; prints what it
// reached per phase. KESTRUM_CRASH_SEED replays a run; KESTRUM_WORKFLOW_CRASH_KILLS and
// KESTRUM_WORKFLOW_CRASH_SECONDS change the bounds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "application/workflow_operations/runnable_recipe.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "records/recipe.hpp"
#include "records/workflow.hpp"
#include "shell/host_process.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLanes = 6;

// Kills need no power cut, so the HOMEs go on tmpfs where there is one: a kill costs a start.
fs::path crash_home_parent() {
  std::error_code error;
  if (fs::is_directory("/dev/shm", error)) return "/dev/shm";
  return fs::temp_directory_path();
}

int env_number(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

enum class Phase { start_up, run, recover, acknowledge, reconcile, count };
constexpr const char* kPhaseNames[] = {"start-up replay", "run", "recover-only", "acknowledgement", "reconciliation"};

struct Tally {
  std::mutex mutex;
  int kills[static_cast<int>(Phase::count)] = {};
  int total_kills = 0;
  int answered_runs = 0;
  std::vector<std::string> faults;
  void fault(std::string text) {
    std::lock_guard lock(mutex);
    if (faults.size() < 20) faults.push_back(std::move(text));
  }
};

// One HOME, one front end: the ids it holds survive every kill, as local storage would.
class Lane {
 public:
  Lane(std::uint64_t seed, Tally& tally) : random_(seed), tally_(tally), recipe_json_(records::to_json(application::testing::runnable_recipe())) {}

  // One process: killed at a random file-system call, or to its end. True when killed.
  bool live_once(int kill_at) {
    std::map<std::string, std::string> env = {{"KESTRUM_WORKFLOW_RUN_LOG", run_log().string()}};
    if (kill_at > 0) env["KESTRUM_KILL_AT_FILE_CALL"] = std::to_string(kill_at);
    HostProcess process({"--headless"}, home_.path(), env);
    Phase phase = Phase::start_up;
    auto ask = [&](Phase in_flight, const std::string& command, const std::string& args) -> std::optional<json::Value> {
      phase = in_flight;
      process.write(R"({"id":1,"command":")" + command + R"(","args":)" + args + "}\n");
      auto line = process.read_line(std::chrono::seconds(30));
      if (!line) return std::nullopt;
      auto value = json::parse(*line);
      if (!value) tally_.fault("unparsable answer: " + *line);
      return value ? std::optional(*value) : std::nullopt;
    };
    // The first answer needs no file: a kill before it fell in the start-up replay.
    if (!ask(Phase::start_up, "get_system_status", "{}")) return record_kill(process, Phase::start_up);
    bool alive = resend_held(ask) && run_new(ask);
    if (alive) {
      process.close_input();
      process.wait(std::chrono::seconds(30));
      return false;
    }
    return record_kill(process, phase);
  }

  bool record_kill(HostProcess& process, Phase phase) {
    const auto status = process.wait(std::chrono::seconds(30));
    if (status != 128 + 9) {
      tally_.fault("a process ended with " + (status ? std::to_string(*status) : std::string("no status")) +
                   " instead of its kill: " + process.error_output());
      return false;
    }
    std::lock_guard lock(tally_.mutex);
    ++tally_.kills[static_cast<int>(phase)];
    ++tally_.total_kills;
    return true;
  }

  // A clean start whose guard finishes any commit, then every check of the files.
  void verify() {
    HostProcess process({"--headless"}, home_.path(), {{"KESTRUM_WORKFLOW_RUN_LOG", run_log().string()}});
    process.write(R"({"id":1,"command":"list_workflow_run_history","args":{}})" "\n");
    auto line = process.read_line(std::chrono::seconds(30));
    if (!line || line->find(R"("ok":)") == std::string::npos) tally_.fault("history after a restart: " + line.value_or("none"));
    process.close_input();
    process.wait(std::chrono::seconds(30));
    check_files();
  }

 private:
  using Ask = std::function<std::optional<json::Value>(Phase, const std::string&, const std::string&)>;

  fs::path runs_root() const { return home_.path() / "Pictures/KESTRUM Studio/WorkflowRuns"; }
  fs::path run_log() const { return home_.path() / "physical_runs.log"; }
  std::string request(const std::string& id, bool recover_only) const {
    return R"({"request":{"operationId":")" + id + R"(","recipe":)" + recipe_json_ + R"(,"recoverOnly":)" +
           (recover_only ? "true" : "false") + "}}";
  }
  static std::string code(const json::Value& answer) {
    const json::Value* error = answer.is_object() ? answer.as_object().find("error") : nullptr;
    const json::Value* found = error && error->is_object() ? error->as_object().find("code") : nullptr;
    return found && found->is_string() ? found->as_string() : "";
  }
  static const json::Value* ok(const json::Value& answer) {
    return answer.is_object() ? answer.as_object().find("ok") : nullptr;
  }

  // The answer of a run must be what its folder holds.
  void check_answer(const json::Value& result_value) {
    auto result = records::from_borrowed_value<model::WorkflowRunResult>(result_value);
    if (!result) return tally_.fault("a run answer that is no result");
    auto stored = records::from_json_slice<model::WorkflowRunResult>(read_text(result->result_json_path));
    if (!stored || !(*stored == *result)) tally_.fault("an answer that its folder does not hold: " + result->operation_id);
    const std::string history = read_text(runs_root() / "workflow_run_history.json");
    if (history.find(result->run_id) == std::string::npos) tally_.fault("an answered run missing from the history");
    std::lock_guard lock(tally_.mutex);
    ++tally_.answered_runs;
  }

  // Acknowledges `id`; false when the process died on the way.
  bool acknowledge(const Ask& ask, const std::string& id) {
    auto answer = ask(Phase::acknowledge, "acknowledge_workflow_operation", request(id, false));
    if (!answer) return false;
    if (ok(*answer)) {
      held_.erase(id);
    } else {
      tally_.fault("acknowledge " + id + ": " + json::to_compact_text(*answer));
    }
    return true;
  }

  bool resend_held(const Ask& ask) {
    for (const std::string id : std::vector<std::string>(held_.begin(), held_.end())) {
      auto answer = ask(Phase::recover, "run_workflow", request(id, true));
      if (!answer) return false;
      if (const json::Value* result = ok(*answer)) {
        check_answer(*result);
        if (!acknowledge(ask, id)) return false;
        continue;
      }
      const std::string failure = code(*answer);
      if (failure == "workflow_result_not_committed") {
        held_.erase(id);
      } else if (failure == "workflow_operation_outcome_ambiguous") {
        auto reconciled = ask(Phase::reconcile, "reconcile_workflow_operation", request(id, false));
        if (!reconciled) return false;
        reconciled_.insert(id);
        if (!acknowledge(ask, id)) return false;
      } else if (failure == "workflow_operation_already_reconciled") {
        reconciled_.insert(id);
        if (!acknowledge(ask, id)) return false;
      } else {
        tally_.fault("recover " + id + ": " + json::to_compact_text(*answer));
        held_.erase(id);
      }
    }
    return true;
  }

  bool run_new(const Ask& ask) {
    std::uniform_int_distribution<std::uint32_t> byte(0, 255);
    char id[37];
    std::snprintf(id, sizeof id, "%08x-%04x-4%03x-8%03x-%012llx", static_cast<unsigned>(random_()),
                  static_cast<unsigned>(random_() & 0xffff), static_cast<unsigned>(random_() & 0xfff),
                  static_cast<unsigned>(random_() & 0xfff), static_cast<unsigned long long>(random_() & 0xffffffffffffULL));
    held_.insert(id);
    issued_.insert(id);
    auto answer = ask(Phase::run, "run_workflow", request(id, false));
    if (!answer) return false;
    if (const json::Value* result = ok(*answer)) {
      check_answer(*result);
      return acknowledge(ask, id);
    }
    tally_.fault("run " + std::string(id) + ": " + json::to_compact_text(*answer));
    held_.erase(id);
    return true;
  }

  void check_files() {
    if (fs::exists(runs_root() / "workflow_commit_journal.json")) tally_.fault("a journal after the guard");
    std::map<std::string, int> folders_per_id;
    for (const auto& entry : fs::recursive_directory_iterator(runs_root())) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && entry.path().parent_path() == runs_root() && name != "workflow_operations") {
        ++folders_per_id[name.substr(name.find('_') + 1)];
      }
      if (!entry.is_regular_file() || name.starts_with(".") || !name.ends_with(".json")) continue;
      const std::string text = read_text(entry.path());
      if (!json::parse(text)) tally_.fault("an unreadable file: " + entry.path().string());
      if (name == "operation.json" && text.find(R"("phase": "commit-pending")") != std::string::npos) {
        tally_.fault("a commit-pending intent after the guard: " + entry.path().string());
      }
    }
    for (const auto& [id, count] : folders_per_id) {
      if (count > 1) tally_.fault("two folders for " + id);
    }
    std::map<std::string, int> runs;
    std::ifstream log(run_log());
    for (std::string line; std::getline(log, line);) ++runs[line];
    for (const auto& [id, count] : runs) {
      if (count > 1) tally_.fault("two physical runs of " + id);
    }
    for (const std::string& id : issued_) {
      const bool committed = folders_per_id.contains(id) &&
                             fs::exists(runs_root() / "workflow_run_history.json");
      const bool never_started = !runs.contains(id);
      const bool reconciled = reconciled_.contains(id);
      if (!committed && !never_started && !reconciled && !held_.contains(id)) {
        tally_.fault("an id neither committed, reconciled nor never started: " + id);
      }
    }
  }

  std::mt19937_64 random_;
  Tally& tally_;
  std::string recipe_json_;
  TempHome home_{crash_home_parent()};
  std::set<std::string> held_;
  std::set<std::string> issued_;
  std::set<std::string> reconciled_;
};

TEST(WorkflowCrash, KilledProcessesLoseNoAcknowledgedRunAndRunNothingTwice) {
  const int target = env_number("KESTRUM_WORKFLOW_CRASH_KILLS", 1000);
  const auto limit = std::chrono::seconds(env_number("KESTRUM_WORKFLOW_CRASH_SECONDS", 95));
  const std::uint64_t seed = static_cast<std::uint64_t>(env_number("KESTRUM_CRASH_SEED", 19));
  Tally tally;
  const auto deadline = Clock::now() + limit;
  std::vector<std::thread> lanes;
  for (int k = 0; k < kLanes; ++k) {
    lanes.emplace_back([&, k] {
      Lane lane(seed * 7919 + static_cast<std::uint64_t>(k), tally);
      std::mt19937 random(static_cast<std::uint32_t>(seed + k));
      // Calls before the kill: start-up takes a few dozen, a run and its commit about 200.
      std::uniform_int_distribution<int> kill_at(1, 420);
      int lives = 0;
      while (Clock::now() < deadline) {
        {
          std::lock_guard lock(tally.mutex);
          if (tally.total_kills >= target) break;
        }
        lane.live_once(kill_at(random));
        if (++lives % 25 == 0) lane.verify();
      }
      lane.verify();
    });
  }
  for (auto& lane : lanes) lane.join();

  std::printf("workflow crash test: %d kills (target %d) and %d answered runs in at most %lld s\n", tally.total_kills,
              target, tally.answered_runs, static_cast<long long>(limit.count()));
  for (int p = 0; p < static_cast<int>(Phase::count); ++p) std::printf("  killed during %s: %d\n", kPhaseNames[p], tally.kills[p]);
  for (const auto& fault : tally.faults) ADD_FAILURE() << fault;
  EXPECT_GT(tally.total_kills, 0);
}

}  // namespace
}  // namespace kestrum::testing
