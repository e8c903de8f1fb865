// The command table: 56 names (17 quick), matched byte for byte, with the lock column and
// the task-failure codes of the table.
#include <gtest/gtest.h>

#include <set>

#include "app/dispatch/command_table.hpp"

namespace kestrum::app {
namespace {

// Checks the command table from two sides: a walk over command_table() for its totals, and lookups
// through find_command, which answers a null pointer for a name it doesn't hold. The names go
// through a set, so a repeated name adds nothing to the total, while the quick commands are
// counted per entry.
TEST(CommandTable, HoldsFiftySixDistinctNamesSeventeenOfThemQuick) {
  std::set<std::string_view> names;
  int quick = 0;
  for (const CommandInfo& info : command_table()) {
    names.insert(info.name);
    if (info.kind == CommandKind::quick) ++quick;
  }
  EXPECT_EQ(names.size(), 56u);
  EXPECT_EQ(quick, 17);
}

TEST(CommandTable, MatchesNamesByteForByteOnly) {
  // Near misses of a known name (other case, a trailing blank, a cut-off end) must find nothing.
  // The file-open dialog's name is absent too, although the page can send it: the window answers
  // that one itself.
  const std::pair<std::string_view, bool> cases[] = {
      {"get_system_status", true},   {"Get_System_Status", false}, {"get_system_status ", false},
      {"get_system", false},         {"", false},                  {"plugin:dialog|open", false},
      {"run_auto_measurement_repeatability", true},
  };
  for (const auto& [name, known] : cases) EXPECT_EQ(find_command(name) != nullptr, known) << name;
}

TEST(CommandTable, TheLockColumnAndTaskFailureCodes) {
  const CommandInfo* start = find_command("start_camera");
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->takes_command_lock);
  EXPECT_EQ(start->task_failure->code, "camera_task_failed");
  EXPECT_FALSE(find_command("list_cameras")->takes_command_lock);
  EXPECT_FALSE(find_command("open_batch_output")->takes_command_lock);
  EXPECT_TRUE(find_command("end_batch")->takes_command_lock);
  const CommandInfo* archive = find_command("archive_historical_result");
  EXPECT_EQ(archive->task_failure->code, "historical_archive_invalid");
  EXPECT_TRUE(archive->task_failure->recoverable);
  EXPECT_FALSE(find_command("save_snapshot")->task_failure->recoverable);
  EXPECT_EQ(find_command("save_snapshot")->task_failure->prefix,
            "The snapshot writer stopped unexpectedly: ");
}

}  // namespace
}  // namespace kestrum::app
