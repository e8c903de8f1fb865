// Run folders and the run history: where an operation's result is looked for, what a
// folder or history entry must be before it is read, and how the history keeps its order,
// its bound and its one entry per run. An invalid history is never overwritten.
#include <gtest/gtest.h>

#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "records/workflow.hpp"
#include "records/workflow_history.hpp"
#include "workflow_runs_fixture.hpp"

namespace kestrum::application::testing {
namespace {

// GoogleTest builds a new fixture object for each test, so entries and folders set up through its
// members in one test are not held over in those members for the next.
class RunHistory : public WorkflowRunsFixture {
 public:
  // The buffer holds the 36 characters of an id plus the terminating zero: 24 of fixed prefix and
  // 12 zero-padded digits. For example, 7 ends the id in 000000000007, so ids of different small
  // numbers stay distinct.
  std::string id_of(int n) const {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
  }
  // A failed ASSERT in a void helper returns from the helper alone; the calling test records the
  // failure but runs on.
  void save(const model::WorkflowRunResult& result) {
    ASSERT_TRUE(write_workflow_output_files(runs, result.output_folder, result, no_result_manifest()).has_value());
  }
};

TEST_F(RunHistory, StartsEmptyAndKeepsTheFiftyNewestOnePerRun) {
  EXPECT_TRUE(read_workflow_run_history(runs).value().empty());
  // One run more than the bound. The last argument grows with n, from 1001 to 1051, so the entry
  // pushed out is that of run 1, leaving 51 at the front and 2 at the back.
  for (int n = 1; n <= 51; ++n) {
    ASSERT_TRUE(append_workflow_run_history(runs, result_of(id_of(n), std::nullopt, 1000 + n)).has_value());
  }
  auto history = read_workflow_run_history(runs).value();
  ASSERT_EQ(history.size(), 50u);
  EXPECT_EQ(history.front().run_id, id_of(51));
  EXPECT_EQ(history.back().run_id, id_of(2));
  // Committing a run again leaves one entry for it, at the front.
  ASSERT_TRUE(append_workflow_run_history(runs, result_of(id_of(30), std::nullopt, 1030)).has_value());
  history = read_workflow_run_history(runs).value();
  EXPECT_EQ(history.size(), 50u);
  // The size alone would not show a duplicate, because a second entry for run 30 could push out
  // the oldest and still leave 50. Counting the id does.
  EXPECT_EQ(std::ranges::count_if(history, [&](const auto& item) { return item.run_id == id_of(30); }), 1);
  const std::string text = read_text(root / "workflow_run_history.json");
  EXPECT_TRUE(text.starts_with("[\n  {\n") && text.ends_with("]\n"));
}

TEST_F(RunHistory, IsReadInOrderWithBlankRunIdsDroppedAndAnInvalidOneLeftAsItIs) {
  auto older = records::make_workflow_run_history_item(result_of(kId, std::nullopt, 10));
  auto newer = records::make_workflow_run_history_item(result_of(kOtherId, std::nullopt, 20));
  auto blank = newer;
  blank.run_id = " \t";
  // The file is written directly and out of order, so the order and the dropping of the blank id
  // checked below come from reading, not from appending.
  write_text(root / "workflow_run_history.json", *records::workflow_run_history_file_text(std::vector{older, blank, newer}));
  auto history = read_workflow_run_history(runs).value();
  // Three entries went in and the blank one is gone; the entry made with 20 comes before the one
  // made with 10, though it was last in the file.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].run_id, kOtherId);

  // This is well-formed JSON of the wrong shape, an object where the history is a list, so being
  // parseable is not enough to be accepted.
  write_text(root / "workflow_run_history.json", "{\"not\": \"a list\"}");
  // Taken after the invalid text is in place, so a difference at the end can only come from the
  // append.
  const auto before = snapshot();
  auto appended = append_workflow_run_history(runs, result_of(kThirdId));
  EXPECT_EQ(code_of(appended), "workflow_history_invalid");
  EXPECT_TRUE(message_of(appended).starts_with("Workflow history '" + (root / "workflow_run_history.json").string() +
                                               "' is invalid and was left unchanged: "));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RunHistory, FindsTheOneFolderOfAnOperationOrTheFolderItsEntryNames) {
  // Finding nothing is a success holding an empty optional, not an error; value() would throw on
  // an error and fail the test.
  EXPECT_EQ(find_workflow_output_for_operation(runs, kId).value(), std::nullopt);
  const auto result = result_of(kId);
  save(result);
  EXPECT_EQ(find_workflow_output_for_operation(runs, kId).value(), result);

  // A second folder claiming the operation stops every lookup of it.
  fs::create_directories(root / ("99_" + std::string(kId)));
  // The planted folder is empty, so its name alone is enough to claim the operation, and the
  // intact result beside it is not preferred.
  EXPECT_EQ(message_of(find_workflow_output_for_operation(runs, kId)),
            "More than one Workflow output claims operation '" + std::string(kId) +
                "'. No new physical run was started.");
  fs::remove(root / ("99_" + std::string(kId)));

  // A folder without its result says the run may have happened.
  fs::create_directories(root / ("99_" + std::string(kOtherId)));
  EXPECT_EQ(message_of(find_workflow_output_for_operation(runs, kOtherId)),
            "Workflow operation '" + std::string(kOtherId) +
                "' has an output directory but no committed result. No new physical run was started.");
  // A link is no run folder, and a file named like one is not either.
  fs::create_directory_symlink(result.output_folder, root / ("7_" + std::string(kThirdId)));
  write_text(root / ("8_" + std::string(kThirdId)), "x");
  // The link leads to a folder with a complete result and both names end in the id, yet neither
  // counts: one claim would give a result or an error, and two would be ambiguous.
  EXPECT_EQ(find_workflow_output_for_operation(runs, kThirdId).value(), std::nullopt);
}

TEST_F(RunHistory, AnEntryIsFollowedOnlyIntoThisOperationsFolderUnderTheRoot) {
  // The folder was renamed by hand; the history still names where the result is.
  auto result = result_of(kId);
  save(result);
  const std::string moved = (root / "moved").string();
  // The new name no longer ends in the operation's id, so no folder claims it by name and the
  // lookup has to turn to the history entry.
  fs::rename(result.output_folder, moved);
  auto item = records::make_workflow_run_history_item(result);
  struct Case {
    std::string rule;
    std::string folder;
    std::string code;
  };
  // This folder has a fitting name and a real copy of the result, so its place outside the root is
  // what gets it refused.
  const std::string outside = (temp.path() / ("1_" + std::string(kId))).string();
  fs::create_directories(outside);
  fs::copy(moved + "/workflow_run_result.json", outside + "/workflow_run_result.json");
  // The second path begins with the root's own text, so comparing prefixes without resolving the
  // dots would let it through. The third lies under the root and holds the genuine result, but its
  // name does not claim the operation.
  const Case cases[] = {
      {"a folder outside the root", outside, "workflow_output_path_invalid"},
      {"a folder climbing out", (root / ".." / ("1_" + std::string(kId))).string(), "workflow_output_path_invalid"},
      {"a folder of another name", moved, "workflow_output_path_invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    item.output_folder = c.folder;
    // Both paths move together, so the entry agrees with itself and the refusal is about the
    // folder.
    item.result_json_path = c.folder + "/workflow_run_result.json";
    write_text(root / "workflow_run_history.json", *records::workflow_run_history_file_text(std::vector{item}));
    EXPECT_EQ(code_of(find_workflow_output_for_operation(runs, kId)), c.code);
  }
}

TEST_F(RunHistory, AForeignResultInAnOperationsFolderIsNamedByThatFolder) {
  auto foreign = result_of(kOtherId);
  const std::string folder = folder_of(kId);
  // The folder's name claims one operation while the result inside carries another's id; the
  // lookup must compare the two instead of trusting the name.
  write_text(fs::path(folder) / "workflow_run_result.json", *records::workflow_file_text(foreign, "workflow_result"));
  EXPECT_EQ(message_of(find_workflow_output_for_operation(runs, kId)),
            "Workflow output '" + folder + "' does not belong to operation '" + std::string(kId) +
                "'. No new physical run was started.");
}

// Counts what the commit asks of the manifest, and answers as told.
class CountingManifest final : public WorkflowResultManifest {
 public:
  std::expected<bool, CommandError> check_existing_result_manifest(const fs::path&) override { return existing; }
  std::expected<void, CommandError> write_workflow_result_manifest(const fs::path& folder,
                                                                   const model::WorkflowRunResult&,
                                                                   std::string_view result_file) override {
    ++writes;
    EXPECT_TRUE(fs::exists(folder / result_file));  // the manifest lists files already there
    // From here on the check reports a manifest, as it would for a folder committed earlier.
    existing = true;
    return {};
  }
  bool existing = false;
  int writes = 0;
};

TEST_F(RunHistory, AReplayedCommitLeavesTheFirstManifest) {
  CountingManifest manifest;
  const auto result = result_of(kId);
  ASSERT_TRUE(write_workflow_output_files(runs, result.output_folder, result, manifest).has_value());
  ASSERT_TRUE(write_workflow_output_files(runs, result.output_folder, result, manifest).has_value());
  // The first commit finds no manifest and writes one; the second is told that one exists, so the
  // count stays at 1.
  EXPECT_EQ(manifest.writes, 1);

  auto bare = result_of(kOtherId);
  // Clearing both optional parts shows that an absent part leaves no file behind, rather than an
  // empty one.
  bare.inspection_result.reset();
  bare.auto_measurement_result.reset();
  ASSERT_TRUE(write_workflow_output_files(runs, bare.output_folder, bare, no_result_manifest()).has_value());
  EXPECT_FALSE(fs::exists(fs::path(bare.output_folder) / "inspection_result.json"));
  EXPECT_FALSE(fs::exists(fs::path(bare.output_folder) / "auto_measurement_result.json"));
}

}  // namespace
}  // namespace kestrum::application::testing
