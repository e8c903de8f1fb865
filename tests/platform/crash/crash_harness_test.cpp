// Crash harness of the durable publisher. A forked writer commits payload N, N+1, … and reports
// each success over a pipe; the parent kills it with SIGKILL at random moments, and through the
// fault port stops it at every step in turn. After each kill the parent recovers and checks that
// the file holds exactly the last acknowledged payload or the next one, byte for byte, and that
// no backup remains. The same loops run over the power-cut model, where a cut also drops every
// write and rename not yet made durable.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/crash/child_round.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/durable_file.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/durable_test_support.hpp"

namespace kestrum::platform {
namespace {

constexpr std::string_view kKind = "crash_state";

// Payload n: a header naming n, then n-seeded bytes of a length that changes with n, so a torn
// or mixed file never passes for a whole payload.
std::string make_payload(std::uint64_t n) {
  std::string bytes = "payload " + std::to_string(n) + "\n";
  std::mt19937_64 random(n * 0x9E3779B97F4A7C15ull + 1);
  const std::size_t length = 512 + (n * 7919) % 24000;
  while (bytes.size() < length) bytes.push_back(static_cast<char>(random()));
  return bytes;
}

// The payload index a file's content is, or none when it is no whole payload.
std::optional<std::uint64_t> payload_index(const std::string& content) {
  if (!content.starts_with("payload ")) return std::nullopt;
  const std::size_t end = content.find('\n');
  if (end == std::string::npos) return std::nullopt;
  const std::uint64_t n = std::stoull(content.substr(8, end - 8));
  if (content != make_payload(n)) return std::nullopt;
  return n;
}

std::uint64_t seed() { return crash::crash_seed(); }

// What the parent learned from one killed writer.
struct Round {
  std::optional<std::uint64_t> last_ack;
  bool killed = false;       // ended by SIGKILL
  bool finished = false;     // exited on its own (every commit done)
  std::string failure;       // a commit failure the writer reported
};

// The writer: commits `first`, `first`+1, … (at most `count`, 0 for no end) and writes
// "ack n" after each success. With a stop step, the fault port kills the writer with SIGKILL
// at that call; with a delay, the parent kills it after that long.
Round run_writer_round(const Path& target, std::uint64_t first, std::uint64_t count, int stop_step,
                       std::optional<std::chrono::microseconds> kill_after) {
  const crash::ChildRound child = crash::run_child_round(
      [&](int out) {
        auto file_system = crash::stopping_file_system(stop_step);
        const DurablePorts ports{*file_system, random_uuid_source()};
        for (std::uint64_t n = first; count == 0 || n < first + count; ++n) {
          const auto done = commit_file_durably(ports, target, make_payload(n), kKind);
          crash::report(out, done ? "ack " + std::to_string(n) : "fail " + done.error().message);
          if (!done) ::_exit(3);
        }
      },
      kill_after);
  Round round;
  round.killed = child.killed;
  round.finished = child.finished;
  for (const std::string& line : child.lines) {
    if (line.starts_with("ack ")) round.last_ack = std::stoull(line.substr(4));
    if (line.starts_with("fail ")) round.failure = line.substr(5);
  }
  return round;
}

class CrashHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(commit_file_durably(target, make_payload(current), kKind));
  }

  // Recovers after a kill and checks the one rule: the last acknowledged payload or the next.
  void check_after_kill(std::uint64_t last_ack) {
    auto before = posix_file_system().list_directory(folder.path());
    ASSERT_TRUE(before);
    for (const auto& entry : *before) {
      if (entry.name.ends_with(".commit.bak")) ++backups_left;
    }
    ASSERT_TRUE(recover_interrupted_commit(target, kKind));
    auto content = posix_file_system().read_file(target);
    ASSERT_TRUE(content) << content.error().message;
    const auto index = payload_index(*content);
    ASSERT_TRUE(index) << "the file is no whole payload (" << content->size() << " bytes)";
    ASSERT_TRUE(*index == last_ack || *index == last_ack + 1)
        << "found payload " << *index << ", last acknowledged " << last_ack;
    auto entries = posix_file_system().list_directory(folder.path());
    ASSERT_TRUE(entries);
    for (const auto& entry : *entries) ASSERT_FALSE(entry.name.ends_with(".bak")) << entry.name;
    if (*index == last_ack + 1) ++unacknowledged_published;
    current = *index;
  }

  testing::TempDir folder;
  int backups_left = 0;              // kills that left a recovery backup for the recovery to publish
  int unacknowledged_published = 0;  // kills after the new content was in place but before the ack
  Path target = folder.path() / "state.bin";
  std::uint64_t current = 0;
};

TEST_F(CrashHarness, SurvivesSigkillAtRandomMoments) {
  const std::uint64_t round_seed = seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(round_seed));

  // One commit's duration sets the window the kills fall into.
  const auto started = std::chrono::steady_clock::now();
  constexpr int kWarmCommits = 10;
  for (int i = 0; i < kWarmCommits; ++i) ASSERT_TRUE(commit_file_durably(target, make_payload(++current), kKind));
  const auto per_commit = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started) / kWarmCommits;
  crash::KillMoments moments(round_seed, per_commit, 25000);

  constexpr int kKills = 220;
  int survived = 0;
  for (int round = 0; round < kKills; ++round) {
    const std::uint64_t before = current;
    const Round result = run_writer_round(target, before + 1, 0, 0, moments.next());
    ASSERT_TRUE(result.failure.empty()) << result.failure;
    ASSERT_TRUE(result.killed);
    check_after_kill(result.last_ack.value_or(before));
    if (HasFatalFailure()) return;
    ++survived;
  }
  std::printf(
      "durable crash harness: %d SIGKILLs at random moments survived (commit ~%lld us; %d left a recovery "
      "backup, %d found the unacknowledged payload)\n",
      survived, static_cast<long long>(per_commit.count()), backups_left, unacknowledged_published);
  EXPECT_GE(survived, 200);
}

TEST_F(CrashHarness, SurvivesAStopAtEveryStep) {
  int survived = 0;
  // First from a clean folder, then from a commit left with only its recovery backup published,
  // so the stops also land inside the recovery that the next commit runs first.
  for (const bool pending : {false, true}) {
    int step = 1;
    for (;; ++step) {
      std::uint64_t acknowledged = current;
      if (pending) {
        FaultInjectingFileSystem failing(posix_file_system());
        failing.fail_at(FsOperation::rename, 2);
        const auto left = commit_file_durably(DurablePorts{failing, random_uuid_source()}, target,
                                              make_payload(current + 1), kKind);
        ASSERT_FALSE(left);
        ASSERT_EQ(left.error().code, "crash_state_commit_recovery_pending");
        acknowledged = ++current;  // durable in the backup: the next recovery publishes it
      }
      const Round result = run_writer_round(target, current + 1, 1, step, std::nullopt);
      ASSERT_TRUE(result.failure.empty()) << "step " << step << ": " << result.failure;
      check_after_kill(result.last_ack.value_or(acknowledged));
      if (HasFatalFailure()) return;
      if (result.finished) break;  // the stop came after the commit's last call
      ASSERT_TRUE(result.killed) << "step " << step;
      ++survived;
    }
    EXPECT_GT(step, 15) << "a commit makes more calls than that";
  }
  std::printf("durable crash harness: %d stops at each step survived (%d left a recovery backup)\n", survived,
              backups_left);
}

// The power-cut model: a stop at a step is a power cut there; whatever was acknowledged before
// the cut must be what recovery finds, and an interrupted commit must be all or nothing.
class PowerCut : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(commit_file_durably(ports, target, make_payload(current), kKind)); }

  void check_after_cut(std::uint64_t last_ack) {
    model.power_cut();
    ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
    auto content = model.read_file(target);
    ASSERT_TRUE(content) << content.error().message;
    const auto index = payload_index(*content);
    ASSERT_TRUE(index) << "the file is no whole payload (" << content->size() << " bytes)";
    ASSERT_TRUE(*index == last_ack || *index == last_ack + 1)
        << "found payload " << *index << ", last acknowledged " << last_ack;
    auto entries = model.list_directory(target.parent_path());
    ASSERT_TRUE(entries);
    for (const auto& entry : *entries) ASSERT_FALSE(entry.name.ends_with(".bak")) << entry.name;
    current = *index;
  }

  CrashModelFileSystem model;
  SequenceUuidSource uuids;
  DurablePorts ports{model, uuids};
  Path target = "/home/operator/Pictures/KESTRUM Studio/Batches/batch_ledger.json";
  std::uint64_t current = 0;
};

TEST_F(PowerCut, AtEveryStepOfACommit) {
  int cuts = 0;
  for (int step = 1;; ++step) {
    FaultInjectingFileSystem stopping(model);
    stopping.stop_at(std::nullopt, step);
    const std::uint64_t before = current;
    const bool acknowledged = commit_file_durably(DurablePorts{stopping, uuids}, target,
                                                  make_payload(before + 1), kKind).has_value();
    check_after_cut(acknowledged ? before + 1 : before);
    if (HasFatalFailure()) return;
    if (acknowledged) {
      ASSERT_EQ(current, before + 1) << "an acknowledged commit was lost at step " << step;
    }
    if (!stopping.stopped()) break;
    ++cuts;
  }
  std::printf("durable crash harness: %d power cuts at each step of a commit survived\n", cuts);
  EXPECT_GT(cuts, 15);
}

TEST_F(PowerCut, AtRandomStepsOfCommitsAndOfTheRecoveryAfterACut) {
  const std::uint64_t round_seed = seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(round_seed));
  std::mt19937_64 random(round_seed);
  constexpr int kCuts = 300;
  for (int round = 0; round < kCuts; ++round) {
    FaultInjectingFileSystem stopping(model);
    stopping.stop_at(std::nullopt, std::uniform_int_distribution<int>(1, 120)(random));
    std::uint64_t last_ack = current;
    while (commit_file_durably(DurablePorts{stopping, uuids}, target, make_payload(last_ack + 1), kKind)) {
      ++last_ack;
      if (stopping.stopped()) break;
    }
    model.power_cut();
    // A second cut in the middle of the recovery that follows the first.
    FaultInjectingFileSystem recovering(model);
    recovering.stop_at(std::nullopt, std::uniform_int_distribution<int>(1, 12)(random));
    (void)recover_interrupted_commit(DurablePorts{recovering, uuids}, target, kKind);
    check_after_cut(last_ack);
    if (HasFatalFailure()) return;
  }
  std::printf("durable crash harness: %d power cuts at random steps survived, each with a second cut in the "
              "recovery after it\n", kCuts);
}

TEST_F(PowerCut, AnAcknowledgedRemovalStaysRemoved) {
  for (int step = 1;; ++step) {
    ASSERT_TRUE(commit_file_durably(ports, target, make_payload(++current), kKind));
    FaultInjectingFileSystem stopping(model);
    stopping.stop_at(std::nullopt, step);
    const bool acknowledged = remove_file_durably(DurablePorts{stopping, uuids}, target, kKind).has_value();
    model.power_cut();
    ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
    auto content = model.read_file(target);
    if (acknowledged) {
      ASSERT_FALSE(content) << "a removed file came back at step " << step;
    }
    if (content) {
      ASSERT_EQ(payload_index(*content), current);
    }
    if (!stopping.stopped()) break;
  }
}

TEST(PowerCutDirectories, AnAcknowledgedCreationSurvivesACutAndARemovalStaysRemoved) {
  const Path deep = "/home/operator/.local/share/kestrum/recipes/recipe-1";
  for (int step = 1;; ++step) {
    CrashModelFileSystem model;
    ASSERT_TRUE(model.mkdir("/home"));
    ASSERT_TRUE(model.sync_directory("/"));
    FaultInjectingFileSystem stopping(model);
    stopping.stop_at(std::nullopt, step);
    const bool created = create_directory_durably(stopping, deep, "recipes_root").has_value();
    model.power_cut();
    if (created) {
      auto status = model.stat(deep);
      ASSERT_TRUE(status && status->type == FileType::directory) << "a created directory was lost at step " << step;
      ASSERT_TRUE(remove_directory_durably(model, deep.parent_path(), "workflow_operation"));
      model.power_cut();
      ASSERT_FALSE(model.stat(deep.parent_path())) << "a removed directory came back";
    }
    if (!stopping.stopped()) break;
  }
}

}  // namespace
}  // namespace kestrum::platform
