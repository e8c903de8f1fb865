// The durable commit, its recovery, the removal and the folder creation over the power-cut
// model, stopped at every file call in turn: as the stopped process left the disk and again
// after a power cut, the next recovery finds the old content or the new one, and the new one
// whenever the operation answered success. Each flush these operations make is needed here:
// without it some stop leaves a success that a power cut takes back.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>

#include "platform/crash_model_file_system.hpp"
#include "platform/durable_directory.hpp"
#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"
#include "platform/fault_injecting_file_system.hpp"

namespace kestrum::platform {
namespace {

constexpr std::string_view kKind = "batch_ledger";
const Path kFile = "/d/f.json";

std::optional<std::string> content(FileSystem& fs, const Path& path) {
  auto bytes = fs.read_file(path);
  if (!bytes) return std::nullopt;
  return *bytes;
}

void put_durably(CrashModelFileSystem& model, const Path& path, std::string_view bytes) {
  auto file = model.create_exclusive(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(model.write(*file, bytes));
  ASSERT_TRUE(model.fsync(*file));
  ASSERT_TRUE(model.close(*file));
  ASSERT_TRUE(model.sync_directory(path.parent_path()));
}

struct Case {
  const char* name;
  std::function<void(CrashModelFileSystem&)> prepare;
  // Runs the operation through `ports` (which remember the folders they make durable); true
  // when it answered success.
  std::function<bool(const DurablePorts&)> run;
  Path checked;                        // the file whose content is checked
  std::optional<std::string> before;   // its content before (none: absent)
  std::optional<std::string> after;    // its content after a success
};

// A durable folder /d holding the file's old content.
void folder_with_old_file(CrashModelFileSystem& model) {
  ASSERT_TRUE(model.mkdir("/d"));
  ASSERT_TRUE(model.sync_directory("/"));
  put_durably(model, kFile, "old");
}

const std::vector<Case>& cases() {
  static const std::vector<Case> rows{
      {"a commit over a file in a durable folder", folder_with_old_file,
       [](const DurablePorts& ports) { return commit_file_durably(ports, kFile, "new", kKind).has_value(); }, kFile,
       "old", "new"},
      {"a commit into a folder whose entry was never flushed",
       [](CrashModelFileSystem& model) { ASSERT_TRUE(model.mkdir("/d")); },
       [](const DurablePorts& ports) { return commit_file_durably(ports, kFile, "new", kKind).has_value(); }, kFile,
       std::nullopt, "new"},
      {"a commit into folders that do not exist yet", [](CrashModelFileSystem&) {},
       [](const DurablePorts& ports) {
         return commit_file_durably(ports, "/d/e/f.json", "new", kKind).has_value();
       },
       "/d/e/f.json", std::nullopt, "new"},
      {"two commits into one folder, the second with the folder remembered",
       [](CrashModelFileSystem& model) { ASSERT_TRUE(model.mkdir("/d")); },
       [](const DurablePorts& ports) {
         return commit_file_durably(ports, "/d/other.json", "x", "batch_summary").has_value() &&
                commit_file_durably(ports, kFile, "new", kKind).has_value();
       },
       kFile, std::nullopt, "new"},
      {"a commit that first republishes a backup left by an interrupted one",
       [](CrashModelFileSystem& model) {
         folder_with_old_file(model);
         put_durably(model, AuxiliaryNames(kFile, kKind).commit_backup(), "interrupted");
       },
       [](const DurablePorts& ports) { return commit_file_durably(ports, kFile, "new", kKind).has_value(); }, kFile,
       "interrupted", "new"},
      {"a recovery of a backup left by an interrupted commit",
       [](CrashModelFileSystem& model) {
         folder_with_old_file(model);
         put_durably(model, AuxiliaryNames(kFile, kKind).commit_backup(), "new");
       },
       [](const DurablePorts& ports) { return recover_interrupted_commit(ports, kFile, kKind).has_value(); }, kFile,
       "new", "new"},
      {"a removal", folder_with_old_file,
       [](const DurablePorts& ports) { return remove_file_durably(ports, kFile, kKind).has_value(); }, kFile, "old",
       std::nullopt},
      {"a folder created, then a file put durably in it",
       [](CrashModelFileSystem&) {},
       [](const DurablePorts& ports) {
         if (!create_directory_durably(ports, "/d/e", "workflow_operation")) return false;
         return commit_file_durably(ports, "/d/e/f.json", "new", kKind).has_value();
       },
       "/d/e/f.json", std::nullopt, "new"},
  };
  return rows;
}

class DurableCommitPowerCut : public ::testing::TestWithParam<int> {};

TEST_P(DurableCommitPowerCut, EveryStopAndEveryPowerCutLeavesTheOldOrTheAnsweredContent) {
  const Case& c = cases()[GetParam()];
  bool finished = false;
  for (int stop = 1; !finished && stop < 200; ++stop) {
    SCOPED_TRACE("stopped at call " + std::to_string(stop));
    CrashModelFileSystem model;
    c.prepare(model);
    FaultInjectingFileSystem stopping(model);
    stopping.stop_at(std::nullopt, stop);
    SequenceUuidSource uuids;
    DurableDirectories memory;
    const bool done = c.run(DurablePorts{stopping, uuids, &memory});
    finished = !stopping.stopped();
    if (finished) EXPECT_TRUE(done) << "an undisturbed run succeeds";
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(cut ? "after a power cut" : "as the stopped process left it");
      if (cut) model.power_cut();
      SequenceUuidSource restarted_uuids(1000);
      const DurablePorts restarted{model, restarted_uuids};
      // Every reader recovers first.
      ASSERT_TRUE(recover_interrupted_commit(restarted, c.checked, kKind).has_value());
      const auto now = content(model, c.checked);
      if (done) {
        EXPECT_EQ(now, c.after);
      } else {
        EXPECT_TRUE(now == c.before || now == c.after) << now.value_or("(none)");
      }
    }
  }
  EXPECT_TRUE(finished) << "the sweep never ran to its end";
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, DurableCommitPowerCut, ::testing::Range(0, static_cast<int>(cases().size())),
                         [](const auto& row) {
                           std::string name;
                           for (const char* at = cases()[row.param].name; *at; ++at) {
                             if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
                           }
                           return name;
                         });

}  // namespace
}  // namespace kestrum::platform
