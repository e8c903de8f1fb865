// One saved result archived again and again by a forked child that the parent kills with
// SIGKILL at random moments: after every kill the source is byte for byte as it was, every
// "archive-*" folder holds exactly the artifacts and the manifest, each matching its SHA-256,
// and every archive the child reported exists. Bounded by a count and by time; prints what it
// reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "application/archive/archive_result_artifacts.hpp"
#include "application/archive/read_result_manifest.hpp"
#include "application/archive/write_result_manifest.hpp"
#include "base/sha256.hpp"
#include "platform/clock.hpp"
#include "platform/crash/child_round.hpp"
#include "platform/durable_test_support.hpp"

namespace kestrum::application {
namespace {

namespace fs = std::filesystem;
using platform::Path;

// A missing, extra, shortened or altered file makes two such maps differ, so one comparison is
// enough to call a folder whole.
std::map<std::string, std::string> contents(const Path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : platform::testing::list_names(folder)) {
    files[name] = platform::testing::read_file(folder / name).value_or("<unreadable>");
  }
  return files;
}

// Runs in the child and never returns: it goes on until the parent kills it or an archive fails.
// The line is sent after the call has returned, so an "ack" stands for a finished archive. _exit
// leaves without running the exit handlers and static destructors that the child inherited from
// the test process.
void run_archiver(int out, const Path& source, const Path& archives, const model::Manifest& manifest) {
  const platform::DurablePorts ports = platform::default_durable_ports();
  for (;;) {
    auto receipt = archive_result_artifacts(ports, platform::system_clock(), source, archives, manifest);
    crash::report(out, receipt ? "ack " + receipt->output_folder : "fail " + receipt.error().message);
    if (!receipt) ::_exit(3);
  }
}

TEST(ArchiveCrash, ArchivesAreWholeOrHiddenAfterEverySigkill) {
  // The seed fixes both the file content and the sequence of random draws behind the delays. The
  // trace prints it on a failure, so the same draws can be repeated, though the exact point of a
  // kill still depends on scheduling.
  const std::uint64_t round_seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(round_seed));
  std::mt19937_64 random(round_seed);
  platform::testing::TempDir temp;
  const Path source = temp.path() / "JobReports" / "job-1-abc";
  const Path archives = temp.path() / "Archives";
  fs::create_directories(source);
  // Two MiB make the copy long enough for kills to land inside it, and random bytes make a stretch
  // of zeros or a misplaced block visible.
  std::string large(2 * 1024 * 1024, '\0');
  for (char& c : large) c = static_cast<char>(random());
  platform::testing::write_file(source / "job_report.pdf", large);
  platform::testing::write_file(source / "job_results.csv", "section,name\n");
  platform::testing::write_file(source / "job_report.json", "{}\n");
  const platform::DurablePorts ports = platform::default_durable_ports();
  ASSERT_TRUE(write_result_manifest(ports, source, {"job_report.pdf", "job_results.csv", "job_report.json"}));
  const auto manifest = read_result_manifest(ports, source, true);
  ASSERT_TRUE(manifest);
  // Taken after the manifest was written, so it is part of what every copy must contain.
  const std::map<std::string, std::string> original = contents(source);

  const auto started = std::chrono::steady_clock::now();
  // Measures one undisturbed archive. Its folder stays in the root and is checked, counted and
  // removed by the first round along with that round's own.
  ASSERT_TRUE(archive_result_artifacts(ports, platform::system_clock(), source, archives, *manifest));
  const auto per_archive =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  // The window is three times the measured duration, held between 0.5 ms and 150 ms. An archive of
  // 20 ms gives 60 ms; one of 60 ms would give 180 ms and is cut to 150 ms. Kills thus fall
  // before, during and after the first archive of a child.
  const auto window = std::clamp<std::int64_t>(per_archive.count() * 3, 500, 150000);

  constexpr int kKills = 200;
  constexpr auto kTimeBound = std::chrono::seconds(60);
  const auto deadline = std::chrono::steady_clock::now() + kTimeBound;
  int survived = 0, archived = 0, staging_left = 0, acknowledged = 0;
  // The time is looked at between rounds only, so a round that has begun is still finished and
  // checked.
  while (survived < kKills && std::chrono::steady_clock::now() < deadline) {
    const std::chrono::microseconds delay(std::uniform_int_distribution<std::int64_t>(0, window)(random));
    const crash::ChildRound round = crash::run_child_round(
        [&](int out) { run_archiver(out, source, archives, *manifest); }, delay);
    ASSERT_TRUE(round.killed);
    ASSERT_EQ(contents(source), original) << "the source changed after kill " << survived;
    for (const std::string& line : round.lines) {
      // A "fail" line ends the test here and shows the error the child reported.
      ASSERT_TRUE(line.starts_with("ack ")) << line;
      // substr(4) drops "ack " and leaves the folder. The reverse is not demanded: a kill between
      // publishing and reporting leaves a whole archive without a receipt. This check has to run
      // before the loop below, which deletes the folders.
      ASSERT_TRUE(fs::is_directory(line.substr(4))) << line << ": acknowledged and gone";
      ++acknowledged;
    }
    for (const std::string& name : platform::testing::list_names(archives)) {
      const Path folder = archives / name;
      // A killed child has no chance to clean up, so hidden staging is accepted and counted,
      // whatever it contains.
      if (name.starts_with(".") && name.ends_with(".tmp")) {
        ++staging_left;
      } else {
        ASSERT_TRUE(name.starts_with("archive-")) << name;
        ASSERT_EQ(contents(folder), original) << name << " is not a whole copy";
        ++archived;
      }
      // Verified copies go, so the disk holds one round's worth at most.
      fs::remove_all(folder);
    }
    ++survived;
  }
  std::printf("[ figures  ] %d SIGKILLs survived in %.1f s (bound %d kills, %lld s); %d whole archives checked, "
              "%d receipts, %d staging folders left hidden; one archive %lld us, window %lld us\n",
              survived,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), kKills,
              static_cast<long long>(kTimeBound.count()), archived, acknowledged, staging_left,
              static_cast<long long>(per_archive.count()), static_cast<long long>(window));
  // On a slow machine the time bound may end the loop before 200 kills; fewer than 50 count as a
  // failure and not as a pass.
  EXPECT_GE(survived, 50) << "too few kills within the time bound to say anything";
}

}  // namespace
}  // namespace kestrum::application
