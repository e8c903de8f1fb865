// The commit of a finished run and its replay: an interrupted commit, failed or stopped at
// any file-system call, ends after the replay exactly as an uninterrupted one; refused
// journals stay untouched; a saved run is answered only to its own request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "application/workflow_operations/acknowledgement.hpp"
#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/durable_directory.hpp"
#include "platform/durable_file.hpp"
#include "records/workflow.hpp"
#include "workflow_runs_fixture.hpp"

namespace kestrum::application::testing {
namespace {

using Phase = model::WorkflowOperationPhase;
const std::string kBatch = "1760000000000_Line_A_3fa2c1";

// Most tests begin with journal_run, which leaves a run just before its commit. They then commit,
// interrupt or replay it, and compare the files with those of a commit that went through.
class CommitJournal : public WorkflowRunsFixture {
 public:
  // The run command's side up to the report stage: intent "commit-pending", journal written.
  void journal_run(const WorkflowRuns& at, const model::WorkflowRunResult& result) {
    ASSERT_TRUE(write_workflow_operation_intent(at, intent_of(result, Phase::Started)).has_value());
    ASSERT_TRUE(write_workflow_commit_journal(at, result, result.output_folder, result.active_batch_id).has_value());
    // The call names the phase it expects to find as well as the new one. The journal is written
    // before this step, so a run that reaches CommitPending here already has the journal a replay
    // needs.
    ASSERT_TRUE(advance_workflow_operation_phase(at, intent_of(result, Phase::Started), Phase::Started,
                                                 Phase::CommitPending)
                    .has_value());
  }
  // The files a reader sees, auxiliary files of the durable commits left out, with the root
  // written as "<root>" so that two roots compare.
  std::map<std::string, std::string> visible_files(const fs::path& at) const {
    std::map<std::string, std::string> files;
    const std::string root_text = at.string();
    for (const auto& entry : fs::recursive_directory_iterator(at)) {
      if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
      std::string text = read_text(entry.path());
      for (auto at_root = text.find(root_text); at_root != std::string::npos; at_root = text.find(root_text)) {
        text.replace(at_root, root_text.size(), "<root>");
      }
      files[fs::relative(entry.path(), at).string()] = std::move(text);
    }
    return files;
  }
  // The names whose content differs, or that only one side has.
  static std::vector<std::string> differences(const std::map<std::string, std::string>& a,
                                              const std::map<std::string, std::string>& b) {
    // Names are returned rather than a yes or no, so a failed comparison prints the files
    // concerned. With a = {x:1, y:2} and b = {y:3, z:4} the answer is x, y, z, and an empty list
    // means equal.
    std::vector<std::string> names;
    for (const auto& [name, text] : a) {
      // contains must come first, because at() throws for a name that b does not have.
      if (!b.contains(name) || b.at(name) != text) names.push_back(name);
    }
    for (const auto& [name, text] : b) {
      if (!a.contains(name)) names.push_back(name);
    }
    return names;
  }
};

TEST_F(CommitJournal, CommitWritesFolderHistoryIntentAndRemovesTheJournal) {
  // The link must report the same Batch the result and the journal are bound to, otherwise the
  // commit is a mismatch.
  batch.active = kBatch;
  const auto result = result_of(kId, kBatch);
  journal_run(runs, result);
  ASSERT_TRUE(commit_workflow_result(runs, result, result.output_folder, kBatch, batch, no_result_manifest()).has_value());

  const fs::path folder = result.output_folder;
  for (const char* name : {"workflow_run_result.json", "inspection_result.json", "auto_measurement_result.json"}) {
    const std::string text = read_text(folder / name);
    // Each file ends in exactly one newline after the closing brace, which the pair of conditions
    // pins from both sides.
    EXPECT_TRUE(text.ends_with("}\n") && !text.ends_with("\n\n")) << name;
  }
  // Reading the file back must give an equal result, so no field may be lost or altered on its way
  // through the JSON text.
  EXPECT_EQ(records::from_json_slice<model::WorkflowRunResult>(read_text(folder / "workflow_run_result.json")).value(),
            result);
  EXPECT_FALSE(fs::exists(root / "workflow_commit_journal.json"));
  auto history = read_workflow_run_history(runs);
  ASSERT_EQ(history.value().size(), 1u);
  EXPECT_EQ(history->front().run_id, kId);
  // The commit moves the intent on from CommitPending but keeps it. It stays until the caller has
  // acknowledged the run.
  EXPECT_EQ(read_workflow_operation_intent(runs, kId).value()->phase, Phase::CommittedAwaitingCallerAck);
  EXPECT_EQ(batch.recorded.size(), 1u);
}

// The files of `at` on a port, auxiliary files of the durable commits left out.
std::map<std::string, std::string> files_on(platform::FileSystem& file_system, const fs::path& at,
                                            const fs::path& folder = {}) {
  std::map<std::string, std::string> files;
  auto entries = file_system.list_directory(at / folder);
  // A folder that cannot be listed adds nothing and raises no error, so a caller notices it as
  // missing names in the comparison.
  if (!entries) return files;
  for (const auto& entry : *entries) {
    const fs::path relative = folder / entry.name;
    auto status = file_system.lstat(at / relative);
    if (!status) continue;
    if (status->type == platform::FileType::directory) {
      // Recursion passes the path relative to the root, so keys stay unique and merge drops none.
      // A file b.json in folder a gets the key a/b.json whatever the depth of the call.
      files.merge(files_on(file_system, at, relative));
    } else if (!entry.name.starts_with(".")) {
      // An unreadable file keeps its name with a placeholder text, so it shows up as a difference
      // instead of disappearing from the map.
      files[relative.string()] = file_system.read_file(at / relative).value_or("<unreadable>");
    }
  }
  return files;
}

// Gives the record kind that recover_interrupted_commit needs to judge a file. The last return
// covers whatever did not match, which is right for the five files of a commit, where the history
// is the one left. The views point at string literals and so outlive the name passed in.
std::string_view kind_of(const std::string& name) {
  if (name.ends_with("/workflow_run_result.json")) return "workflow_result";
  if (name.ends_with("/inspection_result.json")) return "workflow_inspection";
  if (name.ends_with("/auto_measurement_result.json")) return "workflow_auto_measurement";
  if (name.ends_with("operation.json")) return "workflow_operation_intent";
  return "workflow_history";
}

TEST_F(CommitJournal, EveryInterruptedCommitEndsAfterTheReplayAsAnUninterruptedOne) {
  const fs::path at = "/pictures/WorkflowRuns";
  // Built once and shared by every round, so the files of an interrupted commit can be compared
  // byte for byte with the expected ones. Both paths are moved under the crash-model root
  // together.
  const auto result = [&] {
    auto r = result_of(kId, kBatch);
    r.output_folder = (at / (std::to_string(kStartedAtMs) + "_" + std::string(kId))).string();
    r.result_json_path = r.output_folder + "/workflow_run_result.json";
    return r;
  }();
  // A fresh disk with the run journalled, as the run command leaves it before its commit.
  auto journalled_disk = [&](platform::CrashModelFileSystem& disk) {
    // The root is created durably first, since a power cut could otherwise take the whole folder
    // away along with the run under test.
    ASSERT_TRUE(platform::create_directory_durably(disk, at, "workflow_root").has_value());
    journal_run(WorkflowRuns{at, platform::DurablePorts{disk, uuids}, clock}, result);
  };
  std::map<std::string, std::string> expected;
  {
    platform::CrashModelFileSystem disk;
    journalled_disk(disk);
    // The reference commit gets its own link, so what it records does not count towards the single
    // entry expected in each interrupted round.
    RecordingBatchLink link;
    link.active = kBatch;
    const WorkflowRuns on_disk{at, platform::DurablePorts{disk, uuids}, clock};
    ASSERT_TRUE(commit_workflow_result(on_disk, result, result.output_folder, kBatch, link, no_result_manifest()));
    disk.power_cut();  // what an uninterrupted commit leaves is durable
    expected = files_on(disk, at);
  }
  // Five files also means that no journal is left. Without this check a reference that lost a file
  // would make the comparisons below pass for the wrong reason.
  ASSERT_EQ(expected.size(), 5u);  // three result files, the history, the intent

  enum class Cut { failed_call, process_stopped, power_cut };
  for (Cut cut : {Cut::failed_call, Cut::process_stopped, Cut::power_cut}) {
    int interrupted = 0;
    // Each round moves the interruption one call later on a fresh disk. The loop ends at the first
    // n that the commit does not reach, so new calls in the commit are covered without changing
    // the test.
    for (int n = 1;; ++n) {
      SCOPED_TRACE("interruption " + std::to_string(static_cast<int>(cut)) + " at call " + std::to_string(n));
      platform::CrashModelFileSystem disk;
      // Goes through the bare disk, which leaves the call numbers to the commit alone.
      journalled_disk(disk);
      platform::FaultInjectingFileSystem interrupting{disk};
      RunFolderIndex living;  // the process's run folder index, kept past a failed call
      const WorkflowRuns before_cut{at, platform::DurablePorts{interrupting, uuids}, clock, &living};
      interrupting.add_fault(platform::FaultRule{
          std::nullopt, "", n, cut == Cut::failed_call ? platform::FaultAction::fail : platform::FaultAction::stop});
      RecordingBatchLink link;  // the Batch side keeps what it recorded, as its ledger would
      link.active = kBatch;
      (void)commit_workflow_result(before_cut, result, result.output_folder, kBatch, link, no_result_manifest());
      // No fault was injected, so this commit ran to its end. That case is already covered by the
      // reference above, and there is nothing to replay.
      if (std::ranges::none_of(interrupting.log(), [](const auto& call) { return call.injected; })) break;
      ++interrupted;
      if (cut == Cut::power_cut) disk.power_cut();
      // The guard of the next command, or the next start, replays whatever is left.
      RunFolderIndex fresh;
      // After a failed call the process lives on with the same port and the index it had built,
      // which may describe folders from before the failure. After a stop or a power cut both are
      // replaced, as in a new process.
      const WorkflowRuns restarted = cut == Cut::failed_call
                                         ? WorkflowRuns{at, platform::DurablePorts{interrupting, uuids}, clock, &living}
                                         : WorkflowRuns{at, platform::DurablePorts{disk, uuids}, clock, &fresh};
      // Success is required but the content of the answer is not checked, because it depends on
      // the cut: a commit interrupted after its journal was removed leaves nothing to replay.
      auto replayed = recover_workflow_commit_journal(restarted, link, no_result_manifest());
      ASSERT_TRUE(replayed.has_value()) << replayed.error().code << ": " << replayed.error().message;
      // Compares what is on the disk and not what the replay reported. The expected set has no
      // journal, so the replay must also have removed it.
      EXPECT_EQ(differences(files_on(disk, at), expected), std::vector<std::string>{});
      // What the replay wrote is durable: after a power cut the readers' recoveries (which run
      // before every read) bring back each file from its backup where its entry was not synced.
      disk.power_cut();
      for (const auto& [name, text] : expected) {
        // Has to run before the files are read: a file whose entry was lost may exist under its
        // backup name alone, and files_on leaves out names that begin with a dot.
        ASSERT_TRUE(platform::recover_interrupted_commit(restarted.ports, at / name, kind_of(name)).has_value()) << name;
      }
      auto durable = files_on(disk, at);
      // A journal removed without its folder sync may come back; it replays to the same state.
      durable.erase("workflow_commit_journal.json");
      EXPECT_EQ(differences(durable, expected), std::vector<std::string>{});
      // The link survives the interruption, so the commit may already have recorded the run before
      // the replay does so again. One entry shows that recording the same run twice counts once.
      EXPECT_EQ(link.recorded.size(), 1u);
      EXPECT_EQ(read_workflow_operation_intent(restarted, kId).value()->phase, Phase::CommittedAwaitingCallerAck);
    }
    // A lower bound on the rounds that were really interrupted, so the sweep cannot shrink to
    // nothing unnoticed.
    EXPECT_GT(interrupted, 20);
  }
}

// The journal's removal is the one write of a commit whose failure is not answered. When only
// its folder sync fails, the journal is gone for this process but comes back after a power
// cut, possibly after the front end has acknowledged the run and the Batch has ended: the
// replay then drops it, instead of handing the run out again or blocking every command.
TEST_F(CommitJournal, AJournalBackFromAPowerCutAfterTheAcknowledgementIsDropped) {
  const fs::path at = "/pictures/WorkflowRuns";
  auto result = result_of(kId, kBatch);
  result.output_folder = (at / (std::to_string(kStartedAtMs) + "_" + std::string(kId))).string();
  result.result_json_path = result.output_folder + "/workflow_run_result.json";
  const fs::path journal = at / "workflow_commit_journal.json";
  auto journalled = [&](platform::CrashModelFileSystem& disk) {
    ASSERT_TRUE(platform::create_directory_durably(disk, at, "workflow_root").has_value());
    journal_run(WorkflowRuns{at, platform::DurablePorts{disk, uuids}, clock}, result);
  };
  // The removal's sync is the commit's last sync of the root; a rule counts every folder under it.
  int removal_sync = 0;
  {
    platform::CrashModelFileSystem disk;
    journalled(disk);
    // This port injects nothing. It serves to log the calls of a complete commit, from which the
    // position of the last root sync is read.
    platform::FaultInjectingFileSystem logging{disk};
    RecordingBatchLink link;
    link.active = kBatch;
    ASSERT_TRUE(commit_workflow_result(WorkflowRuns{at, platform::DurablePorts{logging, uuids}, clock}, result,
                                       result.output_folder, kBatch, link, no_result_manifest()));
    int syncs = 0;
    for (const auto& call : logging.log()) {
      // Uses the same path prefix that is given to fail_at below, so both count the same calls. If
      // they differed, the number found here would point at another sync.
      if (call.operation != platform::FsOperation::sync_directory || !call.path.string().starts_with(at.string())) {
        continue;
      }
      ++syncs;
      // Overwritten at each sync of the root itself, so the last one wins. With syncs of a run
      // folder, the root, an operation folder and the root again, the value goes 2 and then 4.
      if (call.path == at) removal_sync = syncs;
    }
  }
  // Zero would mean that no sync of the root was seen, and the rule below would then have no call
  // to fail.
  ASSERT_GT(removal_sync, 0);

  for (bool batch_ended : {false, true}) {
    SCOPED_TRACE(batch_ended ? "the Batch ended since" : "the Batch is still active");
    platform::CrashModelFileSystem disk;
    journalled(disk);
    platform::FaultInjectingFileSystem failing{disk};
    failing.fail_at(platform::FsOperation::sync_directory, removal_sync, 5, at.string());
    const WorkflowRuns live{at, platform::DurablePorts{failing, uuids}, clock};
    RecordingBatchLink link;
    link.active = kBatch;
    // The commit still answers success, since by this point the result, the history and the intent
    // are written and the journal alone is in doubt.
    ASSERT_TRUE(commit_workflow_result(live, result, result.output_folder, kBatch, link, no_result_manifest()));
    // The journal is gone as this process sees it. Together with the check after the power cut,
    // this proves that the sync was what failed and not the unlink.
    EXPECT_FALSE(disk.stat(journal).has_value());
    ASSERT_TRUE(acknowledge_workflow_operation_intent(live, kId).has_value());
    // Covers both states of the Batch side. With the Batch ended, the journal's binding no longer
    // matches the active one, yet this must not turn into a Batch mismatch that blocks later
    // commands.
    if (batch_ended) link.active.reset();
    disk.power_cut();
    ASSERT_TRUE(disk.stat(journal).has_value()) << "the lost removal brings the journal back";
    // Taken after the power cut and reduced by the journal, so the replay may remove that one file
    // and write nothing. A replay that restored the intent would show up here.
    auto expected = files_on(disk, at);
    expected.erase(journal.filename().string());

    const WorkflowRuns restarted{at, platform::DurablePorts{disk, uuids}, clock};
    auto replayed = recover_workflow_commit_journal(restarted, link, no_result_manifest());
    ASSERT_TRUE(replayed.has_value()) << replayed.error().code << ": " << replayed.error().message;
    // The answer is a success without a result: the run was already acknowledged and must not be
    // handed out a second time.
    EXPECT_FALSE(replayed->has_value());
    EXPECT_EQ(files_on(disk, at), expected);
    EXPECT_FALSE(read_workflow_operation_intent(restarted, kId).value().has_value());
    // An intent written again by the replay would hold up a change of Batch, so this checks the
    // effect on the next command as well as the file.
    EXPECT_TRUE(check_workflow_operations_allow_batch_change(restarted).has_value());
    EXPECT_EQ(link.recorded.size(), 1u);
    // The replay ran on the bare disk where its sync is not failed, so this time the removal
    // survives the power cut.
    disk.power_cut();  // and the replay's removal stands
    EXPECT_FALSE(disk.stat(journal).has_value());
  }
}

TEST_F(CommitJournal, AJournalThatCannotBeReplayedStaysAsItIs) {
  const auto result = result_of(kId);
  auto journal_text = [&](model::WorkflowCommitJournal journal) {
    return *records::workflow_file_text(journal, "workflow_commit_journal");
  };
  // The one valid journal. Each variant below copies it and changes a single field, so a refusal
  // can be traced to that field.
  const model::WorkflowCommitJournal good{1, result, result.output_folder, std::nullopt};
  auto newer = good;
  newer.schema_version = 2;
  auto old_result = good;
  // The journal's own version stays valid here and the result inside it is the outdated part. The
  // two versions are checked separately and have their own codes.
  old_result.result.schema_version = 2;
  auto foreign_batch = good;
  // The result names a Batch while the journal around it names none, so the two halves of the same
  // file contradict each other.
  foreign_batch.result.active_batch_id = kBatch;
  struct Case {
    std::string rule;
    std::string text;
    std::optional<std::string> active;
    std::string code;
    std::string message;
  };
  // The row where a Batch became active uses the unchanged good journal: its text is fine and the
  // refusal comes from the current state alone. An empty message means the wording is not compared
  // for that row.
  const Case cases[] = {
      {"not JSON", "[", std::nullopt, "workflow_commit_journal_invalid", ""},
      {"schema 2", journal_text(newer), std::nullopt, "workflow_commit_journal_version_unsupported",
       "The pending Workflow commit journal uses an unsupported schema version."},
      {"a result of schema 2", journal_text(old_result), std::nullopt, "workflow_commit_result_schema_unsupported",
       "Workflow result schema 2 cannot be committed by schema 3."},
      {"a Batch became active", journal_text(good), kBatch, "workflow_commit_journal_batch_mismatch",
       "The pending Workflow commit cannot be reconciled because its active Batch changed."},
      {"a result of another Batch", journal_text(foreign_batch), std::nullopt, "workflow_commit_journal_batch_mismatch",
       "The pending Workflow result does not match its journal Batch binding."},
  };
  ASSERT_TRUE(write_workflow_operation_intent(runs, intent_of(result, Phase::CommitPending)).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    write_text(root / "workflow_commit_journal.json", c.text);
    batch.active = c.active;
    // Taken after the journal is planted, so the comparison covers the journal itself as well as
    // the intent and the other files.
    const auto before = snapshot();
    auto replayed = recover_workflow_commit_journal(runs, batch, no_result_manifest());
    EXPECT_EQ(code_of(replayed), c.code);
    if (!c.message.empty()) EXPECT_EQ(message_of(replayed), c.message);
    EXPECT_EQ(snapshot(), before);
  }
  // A damaged journal says so even while the Batch side cannot answer.
  write_text(root / "workflow_commit_journal.json", journal_text(newer));
  // Makes the Batch side answer with an error. The unsupported version is still what gets
  // reported, which shows that the journal is checked before the Batch is asked. With the good
  // journal further down, the same setting surfaces as batch_workspace_busy.
  batch.question_error = CommandError::make_recoverable("batch_workspace_busy", "busy");
  EXPECT_EQ(code_of(recover_workflow_commit_journal(runs, batch, no_result_manifest())),
            "workflow_commit_journal_version_unsupported");
  write_text(root / "workflow_commit_journal.json", journal_text(good));
  EXPECT_EQ(code_of(recover_workflow_commit_journal(runs, batch, no_result_manifest())), "batch_workspace_busy");
}

TEST_F(CommitJournal, NoJournalMeansNothingPending) {
  EXPECT_EQ(recover_workflow_commit_journal(runs, batch, no_result_manifest()).value(), std::nullopt);
}

// The root's backup names kept by a watch: a journal left under a legacy backup name, by hand
// at once after a commit or between runs, is still restored and replayed, and the root with
// its run folders is listed only once, when the watch learns it.
TEST_F(CommitJournal, AJournalPlantedAsALegacyBackupIsReplayedWithoutListingTheRoot) {
  // The listing count below depends on a watch that can be relied on, so the test is skipped with
  // the reason where the platform does not offer one for this folder.
  if (auto why = platform::testing::no_trusted_watch_at(root)) GTEST_SKIP() << *why;
  // The root has to exist before the watch is set up on it.
  fs::create_directories(root);
  platform::WatchedBackupNames backup_names{root};
  // The port goes through faults for its log of calls, which is how the listings of the root are
  // counted. No fault is set in this test.
  WorkflowRuns watched{root, platform::DurablePorts{faults, uuids, nullptr, &backup_names}, clock, &run_folders};
  const fs::path journal = root / "workflow_commit_journal.json";
  const fs::path planted = root / ".workflow_commit_journal.left-by-hand.bak";

  const auto first = result_of(kId);
  journal_run(watched, first);
  ASSERT_TRUE(commit_workflow_result(watched, first, first.output_folder, std::nullopt, batch, no_result_manifest()));
  // Counts listings of the root itself. Those of the run folders have other paths and do not enter
  // the number.
  const auto root_listings = [&] {
    return std::ranges::count(faults.paths_of(platform::FsOperation::list_directory), root);
  };
  // Read after the first commit, by which time the watch has learned the root. Later rounds must
  // leave this number unchanged.
  const auto listings_after_learning = root_listings();
  for (const bool between_runs : {false, true}) {
    SCOPED_TRACE(between_runs ? "between runs" : "at once after a commit");
    // Each round uses an id that has not been committed yet, so the replay has real work to do and
    // its answer identifies the round.
    const auto second = result_of(between_runs ? kThirdId : kOtherId);
    if (between_runs) {
      // An empty recovery first, as a command between runs would make. Having once found no
      // journal must not keep the next recovery from noticing the planted one.
      ASSERT_EQ(recover_workflow_commit_journal(watched, batch, no_result_manifest()).value(), std::nullopt);
    }
    journal_run(watched, second);
    // The rename leaves no file under the journal's own name, so the replay depends on finding the
    // backup.
    fs::rename(journal, planted);
    const auto replayed = recover_workflow_commit_journal(watched, batch, no_result_manifest());
    ASSERT_TRUE(replayed) << replayed.error().message;
    ASSERT_TRUE(*replayed);
    EXPECT_EQ((*replayed)->run_id, second.run_id);
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_FALSE(fs::exists(planted));
    EXPECT_EQ(read_workflow_operation_intent(watched, second.operation_id).value()->phase,
              Phase::CommittedAwaitingCallerAck);
  }
  EXPECT_EQ(root_listings(), listings_after_learning);
}

TEST_F(CommitJournal, AResultThatWouldNotReadBackIsNeverJournalled) {
  auto result = result_of(kId);
  ASSERT_TRUE(result.inspection_result.has_value());
  // JSON has no form for NaN, so a journal with this value could not be read back and the run
  // would be stuck behind it. Writing it is therefore refused up front.
  result.inspection_result->difference_percent = std::nan("");
  auto written = write_workflow_commit_journal(runs, result, result.output_folder, std::nullopt);
  EXPECT_EQ(code_of(written), "workflow_output_json_failed");
  // Sending the same result again would fail in the same way, so the error is not marked as
  // recoverable.
  EXPECT_FALSE(written.error().recoverable);
  EXPECT_FALSE(fs::exists(root / "workflow_commit_journal.json"));

  auto split = result_of(kId);
  // run_id and operation_id must be the same. A journal with two identities would leave open which
  // intent it belongs to.
  split.run_id = std::string(kOtherId);
  EXPECT_EQ(code_of(write_workflow_commit_journal(runs, split, split.output_folder, std::nullopt)),
            "workflow_commit_result_identity_invalid");
  auto unbound = result_of(kId);
  // The result is bound to no Batch while the call names one. The mismatch is refused at writing,
  // before it could become a journal that every replay rejects.
  EXPECT_EQ(message_of(write_workflow_commit_journal(runs, unbound, unbound.output_folder, kBatch)),
            "The Workflow result does not match its durable Batch binding.");
  EXPECT_FALSE(fs::exists(root / "workflow_commit_journal.json"));
}

TEST_F(CommitJournal, AJournalThatCannotBeRemovedStillCommitsAndIsReplayedLater) {
  const auto result = result_of(kId);
  journal_run(runs, result);
  // Limited by path to the journal, so other unlinks during the commit are not affected. The first
  // removal of the journal fails.
  faults.fail_at(platform::FsOperation::unlink, 1, 5, (root / "workflow_commit_journal.json").string());
  ASSERT_TRUE(commit_workflow_result(runs, result, result.output_folder, std::nullopt, batch, no_result_manifest())
                  .has_value());
  EXPECT_TRUE(fs::exists(root / "workflow_commit_journal.json"));
  auto replayed = recover_workflow_commit_journal(runs, batch, no_result_manifest());
  ASSERT_TRUE(replayed.has_value());
  // Here the run is not yet acknowledged, so the replay returns the whole result, unlike the
  // replay after an acknowledgement, which returns none.
  EXPECT_EQ(replayed->value(), result);
  EXPECT_FALSE(fs::exists(root / "workflow_commit_journal.json"));
  // The commit had already written the history, so the replay must find the entry for this run and
  // not add a second one.
  EXPECT_EQ(read_workflow_run_history(runs).value().size(), 1u);
}

TEST_F(CommitJournal, AnInterruptedReportKeepsTheOutcomeAndOwnsUpToIt) {
  auto passed = result_of(kId);
  passed.overall_status = model::WorkflowRunStatus::Passed;
  // Two steps share the report name on purpose, so the checks can tell a change to the first from
  // a change to all of them.
  passed.step_results = {records::testing::step(1, "Generate Report Outputs", model::WorkflowStepStatus::Passed),
                         records::testing::step(2, "Generate Report Outputs", model::WorkflowStepStatus::Passed)};
  ASSERT_TRUE(passed.report_artifacts.has_value());
  EXPECT_EQ(describe_interrupted_report_outcome(passed, false), passed);
  auto kept = describe_interrupted_report_outcome(passed, true);
  // An interrupted report lowers a passed run to Warning and drops its artifacts, since the
  // measurement stands but the report files cannot be relied on.
  EXPECT_EQ(kept.overall_status, model::WorkflowRunStatus::Warning);
  EXPECT_FALSE(kept.report_artifacts.has_value());
  EXPECT_EQ(kept.step_results[0].status, model::WorkflowStepStatus::Warning);
  EXPECT_EQ(kept.step_results[0].message, std::string(kReportInterruptedMessage));
  EXPECT_EQ(kept.step_results[1], passed.step_results[1]);  // only the first report step
  // Starts from a failed run to show the limit of that rule: the status stays Failed and is not
  // softened to Warning.
  auto failed = passed;
  failed.overall_status = model::WorkflowRunStatus::Failed;
  EXPECT_EQ(describe_interrupted_report_outcome(failed, true).overall_status, model::WorkflowRunStatus::Failed);
}

class SavedRun : public CommitJournal {
 public:
  void commit(const model::WorkflowRunResult& result) {
    // Takes the run through Started, journal and CommitPending before the commit, so the saved
    // files are those of an ordinary run.
    journal_run(runs, result);
    ASSERT_TRUE(commit_workflow_result(runs, result, result.output_folder, result.active_batch_id, batch,
                                       no_result_manifest())
                    .has_value());
  }
};

TEST_F(SavedRun, IsAnsweredToItsOwnRequestOnly) {
  commit(result_of(kId));
  // The intent went missing since: the recovery writes it again from the result.
  ASSERT_TRUE(remove_workflow_operation(runs, kId).has_value());
  auto saved = recover_workflow_run_result(runs, kId, recipe(), std::nullopt, batch);
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(saved->value(), result_of(kId));
  EXPECT_EQ(read_workflow_operation_intent(runs, kId).value()->phase, Phase::CommittedAwaitingCallerAck);

  // Same recipe id with revision 8. The id of the operation is bound to the revision it ran with,
  // so a newer one cannot collect the old result.
  EXPECT_EQ(message_of(recover_workflow_run_result(runs, kId, recipe("recipe-42", 8), std::nullopt, batch)),
            "Workflow operation '" + std::string(kId) +
                "' is already bound to a different Recipe revision or configuration.");
  EXPECT_EQ(message_of(recover_workflow_run_result(runs, kId, recipe(), kBatch, batch)),
            "Workflow operation '" + std::string(kId) + "' is already committed for Batch 'none' and cannot be reused "
                                                        "for the current Batch '" + kBatch +
                "'. No new physical run was started.");
  // An id without any saved run is an empty success and not an error, which leaves the caller free
  // to start it.
  EXPECT_EQ(recover_workflow_run_result(runs, kOtherId, recipe(), std::nullopt, batch).value(), std::nullopt);
}

TEST_F(SavedRun, InTheActiveBatchIsCountedOnce) {
  batch.active = kBatch;
  commit(result_of(kId, kBatch));
  // The recovery reports the run to the Batch once more, in case the earlier report was lost. The
  // Batch side recognises it, so the count stays at one.
  ASSERT_TRUE(recover_workflow_run_result(runs, kId, recipe(), kBatch, batch).has_value());
  EXPECT_EQ(batch.recorded.size(), 1u);
}

TEST_F(SavedRun, OfAnOlderSchemaIsReadButNotReused) {
  auto old = result_of(kId);
  old.schema_version = 2;
  old.batch_binding_known = false;
  // Written straight into the folder because a commit refuses a result of schema 2. There is no
  // intent and no history entry for it.
  write_text(fs::path(old.output_folder) / "workflow_run_result.json",
             *records::workflow_file_text(old, "workflow_result"));
  EXPECT_EQ(read_workflow_result_for_operation(runs, kId, old.output_folder, old.result_json_path).value(), old);
  // The file can be read, but it does not say which Batch it was made for, so it cannot be matched
  // to the current request and is refused.
  EXPECT_EQ(code_of(recover_workflow_run_result(runs, kId, recipe(), std::nullopt, batch)),
            "workflow_operation_batch_binding_unknown");
}

}  // namespace
}  // namespace kestrum::application::testing
