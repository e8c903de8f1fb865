// A report file replaced again and again by a forked writer that the parent kills with
// SIGKILL at random moments: after every kill the target is whole, the last acknowledged
// content or the next one, and never missing. Bounded by a count and by time; prints what it
// reached.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "application/reports/write_report_file_atomically.hpp"
#include "platform/crash/child_round.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::application {
namespace {

using platform::Path;

constexpr std::string_view kKind = "inspection_pdf";

// Content n: a header naming n, then n-seeded bytes of a length that changes with n, so a torn
// or mixed file never passes for a whole one.
std::string content(std::uint64_t n) {
  std::string bytes = "report " + std::to_string(n) + "\n";
  std::mt19937_64 random(n * 0x9E3779B97F4A7C15ull + 7);
  const std::size_t length = 2048 + (n * 7919) % 60000;
  while (bytes.size() < length) bytes.push_back(static_cast<char>(random()));
  return bytes;
}

std::optional<std::uint64_t> content_index(const std::string& bytes) {
  if (!bytes.starts_with("report ")) return std::nullopt;
  const std::size_t end = bytes.find('\n');
  if (end == std::string::npos) return std::nullopt;
  const std::uint64_t n = std::stoull(bytes.substr(7, end - 7));
  if (bytes != content(n)) return std::nullopt;
  return n;
}

// Replaces the target with content first, first + 1, … and reports "ack n" after each.
[[noreturn]] void run_writer(int out, const Path& target, std::uint64_t first) {
  const platform::DurablePorts ports = platform::default_durable_ports();
  for (std::uint64_t n = first;; ++n) {
    const auto done = write_report_file_atomically(ports, target, std::string_view(content(n)), kKind);
    crash::report(out, done ? "ack " + std::to_string(n) : "fail " + done.error().message);
    if (!done) ::_exit(3);
  }
}

TEST(ReportPublicationCrash, AReplacedReportFileIsWholeAfterEverySigkill) {
  const std::uint64_t round_seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(round_seed));
  platform::testing::TempDir folder;
  const Path target = folder.path() / "inspection_report.pdf";
  const platform::DurablePorts ports = platform::default_durable_ports();

  std::uint64_t current = 0;
  const auto started = std::chrono::steady_clock::now();
  constexpr int kWarm = 10;
  for (int i = 0; i < kWarm; ++i) {
    ASSERT_TRUE(write_report_file_atomically(ports, target, std::string_view(content(++current)), kKind));
  }
  const auto per_write =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started) / kWarm;
  crash::KillMoments moments(round_seed, per_write, 25000);

  constexpr int kKills = 220;
  constexpr auto kTimeBound = std::chrono::seconds(60);
  const auto deadline = std::chrono::steady_clock::now() + kTimeBound;
  int survived = 0, unacknowledged = 0, temps_left = 0;
  while (survived < kKills && std::chrono::steady_clock::now() < deadline) {
    const std::uint64_t first = current + 1;
    const crash::ChildRound round = crash::run_child_round([&](int out) { run_writer(out, target, first); }, moments.next());
    std::uint64_t last_ack = current;
    for (const std::string& line : round.lines) {
      ASSERT_FALSE(line.starts_with("fail ")) << line.substr(5);
      if (line.starts_with("ack ")) last_ack = std::stoull(line.substr(4));
    }
    ASSERT_TRUE(round.killed);
    const auto bytes = platform::testing::read_file(target);
    ASSERT_TRUE(bytes) << "the report file vanished after kill " << survived;
    const auto index = content_index(*bytes);
    ASSERT_TRUE(index) << "the report file is not whole (" << bytes->size() << " bytes)";
    ASSERT_TRUE(*index == last_ack || *index == last_ack + 1) << "found " << *index << ", acknowledged " << last_ack;
    unacknowledged += *index == last_ack + 1;
    current = *index;
    // A kill between creating and renaming the temporary file leaves it; nothing else stays.
    for (const auto& name : platform::testing::list_names(folder.path())) {
      if (name == "inspection_report.pdf") continue;
      ASSERT_TRUE(name.starts_with(".inspection_pdf.") && name.ends_with(".tmp")) << name;
      ++temps_left;
      std::filesystem::remove(folder.path() / name);
    }
    ++survived;
  }
  std::printf(
      "report publication crash loop: %d SIGKILLs survived of %d asked within %lld s (write ~%lld us; %d found "
      "the unacknowledged content, %d left a temporary file)\n",
      survived, kKills, static_cast<long long>(kTimeBound.count()), static_cast<long long>(per_write.count()),
      unacknowledged, temps_left);
  EXPECT_GE(survived, 200);
}

}  // namespace
}  // namespace kestrum::application
