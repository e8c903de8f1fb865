// The run folders an operation's lookup finds through the index: whatever is done to the
// WorkflowRuns root behind the program's back between two lookups, at once after the first,
// the index answers what a listing of the root answers; and it lists the root only once, except
// on a file system where the root changes unheard (a network or FUSE mount) or whose type
// cannot be told, where every lookup lists.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/run_folder_index.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "platform/reported_type_file_system.hpp"
#include "workflow_runs_fixture.hpp"

namespace kestrum::application::testing {
namespace {

class RunFolderIndexTest : public WorkflowRunsFixture {
 public:
  // "found", "none" or the error code of a lookup.
  static std::string answer(const std::expected<std::optional<model::WorkflowRunResult>, CommandError>& found) {
    if (!found) return found.error().code;
    return *found ? "found" : "none";
  }
  // The lookup through the index, checked against a plain listing of the root (unlogged).
  std::string look_up(std::string_view id) {
    const auto indexed = find_workflow_output_for_operation(runs_indexed, id);
    const auto listed = find_workflow_output_for_operation(runs_listing, id);
    EXPECT_EQ(answer(indexed), answer(listed));
    if (!indexed && !listed) {
      EXPECT_EQ(indexed.error().message, listed.error().message);
    }
    return answer(indexed);
  }
  static std::string id_of(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
  }
  // Listings of the root, and looks at the root's run folders, so far.
  long root_calls_of(platform::FsOperation operation) const {
    const auto log = faults.log();
    return std::ranges::count_if(log, [&](const platform::OperationRecord& call) {
      return call.operation == operation &&
             (operation == platform::FsOperation::list_directory
                  ? call.path == root
                  : call.path.parent_path() == root && operation_claimed_by_name(call.path.filename().string()));
    });
  }

  RunFolderIndex index;
  WorkflowRuns runs_indexed{root, platform::DurablePorts{faults, uuids}, clock, &index};
  WorkflowRuns runs_listing{root, platform::DurablePorts{posix, uuids}, clock};
};

TEST_F(RunFolderIndexTest, FoldersChangedByHandBetweenLookupsAreAnsweredAsAListingAnswers) {
  if (auto why = platform::testing::no_trusted_watch_at(root)) GTEST_SKIP() << *why;
  const auto result = result_of(kId);
  ASSERT_TRUE(write_workflow_output_files(runs_indexed, result.output_folder, result, no_result_manifest()));
  write_text(root / "workflow_run_history.json", "[]\n");
  const fs::path folder = result.output_folder;
  const fs::path kept = root / "kept";
  const fs::path other = root / ("5_" + std::string(kId));
  struct Step {
    const char* change;
    std::function<void()> make;
    const char* answer;
  };
  const Step steps[] = {
      {"the run's own folder", [] {}, "found"},
      {"a second folder planted", [&] { fs::create_directory(other); }, "workflow_operation_ambiguous"},
      {"the second folder removed", [&] { fs::remove(other); }, "found"},
      {"the run's folder renamed away", [&] { fs::rename(folder, kept); }, "none"},
      {"and renamed back", [&] { fs::rename(kept, folder); }, "found"},
      {"another folder renamed to claim the id", [&] {
         fs::create_directory(root / "x");
         fs::rename(root / "x", other);
       }, "workflow_operation_ambiguous"},
      {"that folder replaced by a link", [&] {
         fs::remove(other);
         fs::create_directory_symlink(folder, other);
       }, "found"},
      {"the link replaced by a file", [&] {
         fs::remove(other);
         write_text(other, "x");
       }, "found"},
      {"the file replaced by a folder", [&] {
         fs::remove(other);
         fs::create_directory(other);
       }, "workflow_operation_ambiguous"},
      {"the run's folder replaced by a link to it", [&] {
         fs::remove(other);
         fs::rename(folder, kept);
         fs::create_directory_symlink(kept, folder);
       }, "none"},
      {"the link replaced by the folder again", [&] {
         fs::remove(folder);
         fs::rename(kept, folder);
       }, "found"},
      {"the folder emptied of its result", [&] { fs::remove(folder / "workflow_run_result.json"); },
       "workflow_operation_outcome_ambiguous"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.make();
    EXPECT_EQ(look_up(kId), step.answer);
    EXPECT_EQ(look_up(kOtherId), "none");
  }
  // Every answer after the first came from the index and the changes it heard of.
  EXPECT_EQ(root_calls_of(platform::FsOperation::list_directory), 1);
}

TEST_F(RunFolderIndexTest, ARootThatCannotBeListedOrIsGoneIsAnsweredAsAListingAnswers) {
  const auto result = result_of(kId);
  ASSERT_TRUE(write_workflow_output_files(runs_indexed, result.output_folder, result, no_result_manifest()));
  ASSERT_EQ(look_up(kId), "found");
  const fs::path away = temp.path() / "away";

  // A file in the root's place can be examined but not listed.
  fs::rename(root, away);
  write_text(root, "not a folder");
  EXPECT_EQ(look_up(kId), "workflow_operation_lookup_failed");
  fs::remove(root);
  EXPECT_EQ(look_up(kId), "none");
  fs::rename(away, root);
  EXPECT_EQ(look_up(kId), "found");

  // Another root put in its place, holding a folder of the id without its result.
  fs::rename(root, away);
  fs::create_directories(root / ("9_" + std::string(kId)));
  EXPECT_EQ(look_up(kId), "workflow_operation_outcome_ambiguous");
  fs::remove_all(root);
  fs::rename(away, root);
  EXPECT_EQ(look_up(kId), "found");

  // A lost watch lists again, and a listing that fails answers so, once.
  faults.fail_at(platform::FsOperation::directory_changes, 1);
  faults.fail_at(platform::FsOperation::list_directory, 1);
  EXPECT_EQ(message_of(find_workflow_output_for_operation(runs_indexed, kId)),
            "Unable to inspect Workflow outputs '" + root.string() + "': Input/output error (os error 5)");
  EXPECT_EQ(look_up(kId), "found");

  if (::geteuid() != 0) {  // permissions bind every user but the superuser
    fs::permissions(root, fs::perms::none);
    EXPECT_EQ(look_up(kId), "workflow_operation_lookup_failed");
    fs::permissions(root, fs::perms::owner_all);
    EXPECT_EQ(look_up(kId), "found");
  }
}

TEST_F(RunFolderIndexTest, TheRootIsListedOnceAndOnlyANamedChangeIsLookedAtAgain) {
  if (auto why = platform::testing::no_trusted_watch_at(root)) GTEST_SKIP() << *why;
  for (int n = 0; n < 100; ++n) fs::create_directory(root / ("1700000000000_" + id_of(n)));
  write_text(root / "workflow_run_history.json", "[]\n");
  ASSERT_EQ(look_up(kId), "none");
  faults.clear_log();
  ASSERT_EQ(look_up(id_of(7)), "workflow_operation_outcome_ambiguous");
  EXPECT_EQ(root_calls_of(platform::FsOperation::list_directory), 0);
  EXPECT_EQ(root_calls_of(platform::FsOperation::lstat), 0);

  fs::create_directory(root / ("1800000000000_" + id_of(200)));
  write_text(root / "workflow_run_history.json", "[]\n");  // not a run folder's name
  faults.clear_log();
  ASSERT_EQ(look_up(id_of(200)), "workflow_operation_outcome_ambiguous");
  EXPECT_EQ(root_calls_of(platform::FsOperation::list_directory), 0);
  EXPECT_EQ(root_calls_of(platform::FsOperation::lstat), 1);
}

// The root's watch hears nothing: a folder planted stands for a copy made on the server, through
// another machine's mount or in an overlay's layer. Only where the type says the watch would have heard it may
// the index answer.
TEST_F(RunFolderIndexTest, ARootWhoseChangesGoUnheardIsListedAtEveryLookup) {
  struct TypeCase {
    const char* description;
    std::expected<std::uint32_t, platform::IoError> type;
    bool lists;  // at every lookup, else once to learn the root
  };
  const TypeCase cases[] = {
      {"NFS", NFS_SUPER_MAGIC, true},
      {"FUSE (sshfs, bindfs)", FUSE_SUPER_MAGIC, true},
      {"CIFS", CIFS_SUPER_MAGIC, true},
      {"Ceph", CEPH_SUPER_MAGIC, true},
      {"overlay (a container's home, a diskless station's)", OVERLAYFS_SUPER_MAGIC, true},
      {"a type that cannot be told", std::unexpected(platform::io_error_from_errno(EIO)), true},
      {"ext4", EXT4_SUPER_MAGIC, false},
      {"xfs", XFS_SUPER_MAGIC, false},
      {"btrfs", BTRFS_SUPER_MAGIC, false},
      {"tmpfs", TMPFS_MAGIC, false},
  };
  const auto result = result_of(kId);
  const fs::path copy = root / ("5_" + std::string(kId));
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.description);
    fs::remove_all(root);
    fs::create_directories(root);
    ASSERT_TRUE(write_workflow_output_files(runs_listing, result.output_folder, result, no_result_manifest()));
    write_text(root / "workflow_run_history.json", "[]\n");
    platform::testing::ReportedTypeFileSystem mount{posix, c.type};
    platform::FaultInjectingFileSystem logged{mount};
    RunFolderIndex fresh;
    const WorkflowRuns on_mount{root, platform::DurablePorts{logged, uuids}, clock, &fresh};
    const auto listings = [&] { return std::ranges::count(logged.paths_of(platform::FsOperation::list_directory), root); };
    // Start-up learns the root only where a watch will keep what it finds.
    fresh.learn(logged, root);
    EXPECT_EQ(listings(), c.lists ? 0 : 1);
    logged.clear_log();
    ASSERT_EQ(answer(find_workflow_output_for_operation(on_mount, kId)), "found");
    EXPECT_EQ(listings(), c.lists ? 1 : 0);
    struct Step {
      const char* change;
      std::function<void()> make;
      const char* answer;  // where the root is listed
    };
    const Step steps[] = {
        {"the run's folder copied under another name claiming its id",
         [&] { fs::copy(result.output_folder, copy, fs::copy_options::recursive); }, "workflow_operation_ambiguous"},
        {"the copy removed", [&] { fs::remove_all(copy); }, "found"},
        {"the run's folder removed", [&] { fs::remove_all(result.output_folder); }, "none"},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.change);
      step.make();
      logged.clear_log();
      const auto found = find_workflow_output_for_operation(on_mount, kId);
      EXPECT_EQ(listings(), c.lists ? 1 : 0);
      if (c.lists) {
        EXPECT_EQ(answer(found), step.answer);
      }
    }
  }
}

TEST(RunFolderNames, OnlyAValidNameEndingWithUnderscoreAndACanonicalIdClaimsAnOperation) {
  const std::string id(kId);
  struct Case {
    std::string name;
    bool claims;
  };
  const Case cases[] = {
      {"1760000000123_" + id, true},
      {"_" + id, true},
      {"\xC3\xA9_" + id, true},
      {id, false},
      {"1760000000123-" + id, false},
      {"1760000000123_" + id.substr(0, 35) + "G", false},
      {"1760000000123_0F8C2A4E-9B1D-4C3E-8A7F-112233445566", false},
      {"\xFF_" + id, false},
      {"workflow_run_history.json", false},
      {"workflow_commit_journal.json", false},
      {"workflow_operations", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(operation_claimed_by_name(c.name).has_value(), c.claims);
  }
}

}  // namespace
}  // namespace kestrum::application::testing
