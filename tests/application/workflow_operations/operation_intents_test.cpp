// Operation intents: the identifier, reading and listing what is stored (damaged files are
// refused and left as they are), the admission decisions, the phase changes and the checks
// a new run or a Batch change makes against the set of intents.
#include <gtest/gtest.h>

#include "application/workflow_operations/operation_intents.hpp"
#include "records/workflow.hpp"
#include "workflow_runs_fixture.hpp"

namespace kestrum::application::testing {
namespace {

using Phase = model::WorkflowOperationPhase;

// Accepted rows are compared with the same canonical text, so letter case, missing hyphens,
// braces, the urn prefix and surrounding white space must all disappear from the answer. A caller
// can therefore use the result directly as a folder name.
TEST(WorkflowOperationId, AcceptsTheFourUuidFormsAndGivesTheCanonicalText) {
  const std::string canonical(kId);
  struct Case {
    std::string text;
    bool accepted;
  };
  // The refused rows include an id one digit short (11 digits in the last group instead of 12) and
  // a valid id behind "../", which must not be trimmed down to its valid part.
  const Case cases[] = {
      {canonical, true},
      {"0F8C2A4E-9B1D-4C3E-8A7F-112233445566", true},
      {"0f8c2a4e9b1d4c3e8a7f112233445566", true},
      {"{0f8c2a4e-9b1d-4c3e-8a7f-112233445566}", true},
      {"urn:uuid:0f8c2a4e-9b1d-4c3e-8a7f-112233445566", true},
      {" \t" + canonical + "\n", true},
      {"\u00a0" + canonical, true},  // a no-break space is white space too
      {"abc", false},
      {"0f8c2a4e-9b1d-4c3e-8a7f-11223344556", false},
      {"../" + canonical, false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto id = canonical_workflow_operation_id(c.text);
    // ASSERT rather than EXPECT, because the branches below read either the value or the error. A
    // mismatch ends the test at this row.
    ASSERT_EQ(id.has_value(), c.accepted);
    if (id) {
      EXPECT_EQ(*id, canonical);
    } else {
      EXPECT_EQ(id.error().code, "workflow_operation_id_invalid");
      EXPECT_EQ(id.error().message, "The Workflow operation identifier must be a UUID.");
      EXPECT_TRUE(id.error().recoverable);
    }
  }
}

// Adds storing and locating intents to the shared fixture. Tests put the state they need on disk
// with store() and then call the function under test against the same runs.
class OperationIntents : public WorkflowRunsFixture {
 public:
  // Writes through the production function and replaces an intent already stored under the same
  // id, which the phase loops below rely on. A failed ASSERT in here leaves this helper but not
  // the calling test, which goes on with the failure recorded.
  void store(const model::WorkflowOperationIntent& intent) {
    ASSERT_TRUE(write_workflow_operation_intent(runs, intent).has_value());
  }
  fs::path intent_file(std::string_view id) const { return root / "workflow_operations" / id / "operation.json"; }
};

// The upper-case and braced forms are accepted by canonical_workflow_operation_id, yet reading,
// writing and removing refuse them. Callers have to convert an id first; the storage functions do
// not do it for them.
TEST_F(OperationIntents, EveryOperationRefusesAnIdThatIsNotCanonicalBeforeReadingAnything) {
  const std::string upper = "0F8C2A4E-9B1D-4C3E-8A7F-112233445566";
  for (const std::string& id : {upper, "{" + std::string(kId) + "}", " " + std::string(kId), std::string("..")}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(message_of(read_workflow_operation_intent(runs, id)), "The Workflow operation identifier is not canonical.");
    EXPECT_EQ(code_of(remove_workflow_operation(runs, id)), "workflow_operation_id_invalid");
    // The intent is built for a valid id and then only the id is replaced, so the refusal code can
    // be put down to the id.
    auto intent = intent_of(result_of(kId), Phase::Reserved);
    intent.operation_id = id;
    EXPECT_EQ(code_of(write_workflow_operation_intent(runs, intent)), "workflow_operation_id_invalid");
  }
  // Checked together with the missing folder: the folder alone would show that nothing was
  // written, while the empty log shows that no file operation was recorded either.
  EXPECT_TRUE(faults.log().empty());
  EXPECT_FALSE(fs::exists(root / "workflow_operations"));
}

TEST_F(OperationIntents, WrittenIntentReadsBackAsPrettyTextWithOneLineFeed) {
  const auto intent = intent_of(result_of(kId, "1760000000000_Line_A_3fa2c1"), Phase::Started);
  store(intent);
  auto read = read_workflow_operation_intent(runs, kId);
  ASSERT_TRUE(read.has_value());
  // Compares the whole intent, so a field lost or altered on the way through the file fails here.
  EXPECT_EQ(*read, intent);
  const std::string text = read_text(intent_file(kId));
  EXPECT_TRUE(text.starts_with("{\n  \"schemaVersion\": 1,\n  \"operationId\": \"")) << text;
  EXPECT_TRUE(text.ends_with("}\n") && !text.ends_with("\n\n"));
  // An id with no intent is a success holding nullopt, not an error. That is why other tests
  // unwrap twice: the first value() for the read, the second for the presence of an intent.
  EXPECT_EQ(read_workflow_operation_intent(runs, kOtherId).value(), std::nullopt);
}

// Each damaged intent is a copy of the good one with a single field changed, so the code a row
// answers belongs to that one rule.
TEST_F(OperationIntents, DamagedIntentsAnswerTheirOwnCodeAndStayAsTheyAre) {
  const auto good = intent_of(result_of(kId), Phase::Reserved);
  // Produces the file text without going through store(), so a damaged intent reaches the disk
  // whatever checks the writing function makes.
  auto text_of = [](model::WorkflowOperationIntent intent) {
    return *records::workflow_file_text(intent, "workflow_operation_intent");
  };
  auto newer = good;
  newer.schema_version = 2;
  auto renamed = good;
  renamed.operation_id = std::string(kOtherId);
  auto short_print = good;
  short_print.configuration_fingerprint.pop_back();
  // The length stays right here and only the last character leaves the hexadecimal range, so a
  // check of the length alone would let it pass. The copy above is the opposite case: valid
  // digits, one too few.
  auto bad_digit = good;
  bad_digit.configuration_fingerprint.back() = 'g';
  // The folder name still carries this operation's id; only its place, beside the root instead of
  // under it, is wrong. The next copy is the reverse: a folder of the usual form that belongs to
  // another id.
  auto elsewhere = good;
  elsewhere.output_folder = (temp.path() / ("1_" + std::string(kId))).string();
  auto foreign_folder = good;
  foreign_folder.output_folder = folder_of(kOtherId);
  struct Case {
    std::string rule;
    std::string text;
    std::string code;
    std::string message;
  };
  const std::string binding = "The pending Workflow operation binding is invalid. No new physical run was started.";
  // An empty message means that only the code is compared for that row. The "not JSON" message
  // holds the file's path and further detail, so its beginning is checked separately in the loop.
  const Case cases[] = {
      {"not JSON", "{ \"schemaVersion\": ", "workflow_operation_intent_invalid", ""},
      {"schema 2", text_of(newer), "workflow_operation_intent_version_unsupported",
       "The pending Workflow operation uses an unsupported schema version. No new physical run was started."},
      {"another id than its folder", text_of(renamed), "workflow_operation_intent_invalid", binding},
      {"63 fingerprint digits", text_of(short_print), "workflow_operation_intent_invalid", binding},
      {"a g in the fingerprint", text_of(bad_digit), "workflow_operation_intent_invalid", binding},
      {"an output folder outside the root", text_of(elsewhere), "workflow_output_path_invalid",
       "The saved workflow output path is outside the WorkflowRuns directory."},
      {"another operation's folder", text_of(foreign_folder), "workflow_output_path_invalid", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    write_text(intent_file(kId), c.text);
    // Taken after the damaged text is written and before both calls, so the comparison at the end
    // of the row covers the read and the admission together. Admission must pass on the read's
    // code; treating the damaged file as an unused id would reserve it afresh.
    const auto before = snapshot();
    auto read = read_workflow_operation_intent(runs, kId);
    EXPECT_EQ(code_of(read), c.code);
    if (!c.message.empty()) EXPECT_EQ(message_of(read), c.message);
    if (c.rule == "not JSON") {
      EXPECT_TRUE(message_of(read).starts_with("Workflow operation state '" + intent_file(kId).string() +
                                               "' is invalid. No new physical run was started: "));
    }
    // No refusal changes a file, and neither does a run admitted under the same id.
    EXPECT_EQ(code_of(admit_workflow_run_request(runs, kId, recipe(), fingerprint_of(recipe()), std::nullopt,
                                                 kStartedAtMs, folder_of(kId))),
              c.code);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(OperationIntents, ListingIsOrderedAndRefusesFoldersNamedByNoCanonicalId) {
  EXPECT_TRUE(list_workflow_operations(runs).value().empty());  // no "workflow_operations" yet

  // Equal start times list by identifier; the oldest start first.
  store(intent_of(result_of(kThirdId, std::nullopt, 5), Phase::Started));
  // The storing order differs from the expected one. kThirdId started at 5 and comes first;
  // kOtherId and kId tie at 9, and although kOtherId is written first, kId must be listed before
  // it.
  store(intent_of(result_of(kOtherId, std::nullopt, 9), Phase::Reserved));
  store(intent_of(result_of(kId, std::nullopt, 9), Phase::Reconciled));
  // Three entries that are passed over without an error: a plain file, a canonically named folder
  // with no intent in it, and a symbolic link. A real folder called "link" would be refused for
  // its name, and following the link would meet kId a second time.
  write_text(root / "workflow_operations" / "stray.txt", "x");
  fs::create_directories(root / "workflow_operations" / "2b3c4d5e-0000-4000-8000-0000000000ab");  // no intent yet
  fs::create_directory_symlink(root / "workflow_operations" / kId, root / "workflow_operations" / "link");
  auto listed = list_workflow_operations(runs);
  ASSERT_TRUE(listed.has_value()) << listed.error().message;
  std::vector<std::string> ids;
  for (const auto& intent : *listed) ids.push_back(intent.operation_id);
  EXPECT_EQ(ids, (std::vector<std::string>{std::string(kThirdId), std::string(kId), std::string(kOtherId)}));

  // One badly named folder fails the whole listing instead of being skipped, even with three good
  // intents beside it. Each is removed again so that the next round meets only its own.
  for (const std::string bad : {"abc", "0F8C2A4E-9B1D-4C3E-8A7F-112233445566"}) {
    SCOPED_TRACE(bad);
    fs::create_directory(root / "workflow_operations" / bad);
    EXPECT_EQ(message_of(list_workflow_operations(runs)),
              "Durable Workflow operation directory '" + (root / "workflow_operations" / bad).string() +
                  "' is invalid. No new physical run was started.");
    fs::remove(root / "workflow_operations" / bad);
  }
  // These two bytes are not valid UTF-8, so the name cannot be quoted in the message and the
  // refusal has a text of its own. Creating such a folder needs a file system that takes arbitrary
  // bytes in names.
  fs::create_directory(root / "workflow_operations" / "\xff\xfe");
  EXPECT_EQ(message_of(list_workflow_operations(runs)),
            "A durable Workflow operation has a non-Unicode identifier. No new physical run was started.");
}

TEST_F(OperationIntents, ListingFailuresNameTheFolderOrTheEntry) {
  // Stored before the faults are set, so the write itself is not disturbed, and so that the
  // listing has an entry to inspect when lstat fails.
  store(intent_of(result_of(kId), Phase::Reserved));
  faults.fail_at(platform::FsOperation::list_directory, 1);
  EXPECT_TRUE(message_of(list_workflow_operations(runs))
                  .starts_with("Unable to inspect durable Workflow operations '" +
                               (root / "workflow_operations").string() + "'. No new physical run was started: "));
  faults.fail_at(platform::FsOperation::lstat, 1);
  auto entry = list_workflow_operations(runs);
  EXPECT_EQ(code_of(entry), "workflow_operation_directory_read_failed");
  EXPECT_TRUE(message_of(entry).starts_with("Unable to inspect a durable Workflow operation. No new physical run"));
}

class Admission : public OperationIntents {
 public:
  // Derives the fingerprint from the document and the planned folder from the id and the time, so
  // a test varies only what it is about. A later now also plans a different folder, which the
  // retry test depends on.
  std::expected<model::WorkflowOperationIntent, CommandError> admit(
      std::string_view id, const model::RecipeDocument& document, std::optional<std::string> batch = std::nullopt,
      std::uint64_t now = kStartedAtMs) {
    return admit_workflow_run_request(runs, id, document, fingerprint_of(document), batch, now, folder_of(id, now));
  }
};

TEST_F(Admission, NewIdentifierIsReservedAndARetryGetsTheStoredIntentBack) {
  auto first = admit(kId, recipe());
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_EQ(first->phase, Phase::Reserved);
  EXPECT_EQ(first->output_folder, folder_of(kId));
  EXPECT_EQ(first->started_at_ms, kStartedAtMs);
  EXPECT_EQ(read_workflow_operation_intent(runs, kId).value(), *first);

  // The same request five seconds later, with another start time and planned folder. Neither
  // counts as a conflict, because the stored intent is what the caller gets back.
  auto retry = admit(kId, recipe(), std::nullopt, kStartedAtMs + 5000);
  ASSERT_TRUE(retry.has_value());
  EXPECT_EQ(*retry, *first);  // its first start and folder, not the retry's
}

TEST_F(Admission, StoredBindingAndPhaseDecideARepeatedRequest) {
  ASSERT_TRUE(admit(kId, recipe()).has_value());
  const std::string conflict = "Workflow operation '" + std::string(kId) +
                               "' is already bound to a different Recipe revision, configuration, or Batch.";
  // Recipe id and revision stay the same and only the draft differs, so the fingerprint is the one
  // part of the binding that can reveal the change.
  auto changed = recipe();
  changed.draft.description = "another configuration";
  struct Case {
    std::string rule;
    model::RecipeDocument document;
    std::optional<std::string> batch;
  };
  const Case conflicts[] = {
      {"another revision", recipe("recipe-42", 8), std::nullopt},
      {"another recipe", recipe("recipe-7"), std::nullopt},
      {"another configuration", changed, std::nullopt},
      {"a Batch where the intent has none", recipe(), "1760000000000_Line_A_3fa2c1"},
  };
  // The stored intent is still Reserved during this loop, a phase in which an identical request is
  // accepted. The refusals therefore come from the binding, not from the phase.
  for (const Case& c : conflicts) {
    SCOPED_TRACE(c.rule);
    auto outcome = admit(kId, c.document, c.batch);
    EXPECT_EQ(code_of(outcome), "workflow_operation_request_conflict");
    EXPECT_EQ(message_of(outcome), conflict);
  }

  auto stored = read_workflow_operation_intent(runs, kId).value().value();
  struct PhaseCase {
    Phase phase;
    std::string code;
  };
  const PhaseCase phases[] = {
      {Phase::Started, "workflow_operation_outcome_ambiguous"},
      {Phase::CommitPending, "workflow_operation_outcome_ambiguous"},
      {Phase::CommittedAwaitingCallerAck, "workflow_operation_committed_awaiting_acknowledgement"},
      {Phase::Reconciled, "workflow_operation_already_reconciled"},
  };
  // Now the request matches the binding and only the stored phase changes. Reserved is left out
  // because it is the one phase that hands the intent back; the others refuse and leave the files
  // alone, so a repeated request cannot lead to a second physical run.
  for (const PhaseCase& c : phases) {
    stored.phase = c.phase;
    store(stored);
    const auto before = snapshot();
    EXPECT_EQ(code_of(admit(kId, recipe())), c.code);
    EXPECT_EQ(snapshot(), before);
  }
  stored.phase = Phase::Reconciled;
  store(stored);
  EXPECT_EQ(message_of(admit(kId, recipe())),
            "Workflow operation '" + std::string(kId) +
                "' was explicitly reconciled. Create a new operation identifier before starting another physical run.");
}

TEST_F(Admission, AnUnresolvedOperationOfTheSameRecipeBlocksNewRunsOnly) {
  store(intent_of(result_of(kOtherId), Phase::Started));
  // The message names the operation that blocks, kOtherId, and not the one requested, since that
  // is the one the caller has to reconcile.
  auto blocked = admit(kId, recipe());
  EXPECT_EQ(message_of(blocked), "Workflow operation '" + std::string(kOtherId) +
                                     "' crossed the physical execution boundary without a committed result. "
                                     "Reconcile its physical outcome before starting another run.");
  // A refused request must not leave a reservation behind under its own id.
  EXPECT_FALSE(fs::exists(intent_file(kId)));
  EXPECT_EQ(code_of(check_no_unresolved_run_for_recipe(runs, "recipe-42")), "workflow_operation_outcome_ambiguous");

  EXPECT_TRUE(admit(kThirdId, recipe("recipe-7")).has_value());  // another recipe runs
  auto committed = read_workflow_operation_intent(runs, kOtherId).value().value();
  committed.phase = Phase::CommittedAwaitingCallerAck;
  store(committed);
  EXPECT_TRUE(admit(kId, recipe()).has_value());  // a committed run does not stand in the way
  // By now kId is itself stored as Reserved for this recipe, so the check also shows that a mere
  // reservation does not count as unresolved.
  EXPECT_TRUE(check_no_unresolved_run_for_recipe(runs, "recipe-42").has_value());
}

// Holding an earlier reservation gives no priority: the retry would otherwise get its stored
// intent back, but the other operations are checked again. CommitPending blocks here just as
// Started does in the test above.
TEST_F(Admission, AReservedRetryIsBlockedByAnotherUnresolvedOperation) {
  ASSERT_TRUE(admit(kId, recipe()).has_value());
  store(intent_of(result_of(kOtherId), Phase::CommitPending));
  EXPECT_EQ(code_of(admit(kId, recipe())), "workflow_operation_outcome_ambiguous");
}

TEST_F(Admission, APlannedFolderOutsideTheRootIsRefusedBeforeAnythingIsWritten) {
  // Calls the function directly because admit() plans the folder with folder_of and cannot supply
  // one outside the root.
  auto outcome = admit_workflow_run_request(runs, kId, recipe(), fingerprint_of(recipe()), std::nullopt, kStartedAtMs,
                                            temp.path() / ("1_" + std::string(kId)));
  EXPECT_EQ(code_of(outcome), "workflow_output_path_invalid");
  EXPECT_FALSE(fs::exists(root / "workflow_operations" / kId));
}

TEST_F(OperationIntents, BatchChangesWaitForStartedCommittedAndPendingOperationsOfAnyRecipe) {
  EXPECT_TRUE(check_workflow_operations_allow_batch_change(runs).has_value());
  const Phase phases[] = {Phase::Reserved, Phase::Started, Phase::CommitPending, Phase::CommittedAwaitingCallerAck,
                          Phase::Reconciled};
  for (Phase phase : phases) {
    auto result = result_of(kId);
    // The check takes no recipe, so an operation of any recipe can hold back a Batch change,
    // unlike the check made for a new run.
    result.recipe_id = "recipe-9";
    store(intent_of(result, phase));
    auto outcome = check_workflow_operations_allow_batch_change(runs);
    // Reserved has not started and Reconciled is settled, so both let the change through.
    // CommittedAwaitingCallerAck blocks here although it does not block a new run of the same
    // recipe.
    const bool blocks = phase != Phase::Reserved && phase != Phase::Reconciled;
    EXPECT_EQ(outcome.has_value(), !blocks) << static_cast<int>(phase);
    if (blocks) {
      EXPECT_EQ(message_of(outcome), "Workflow operation '" + std::string(kId) +
                                         "' still requires outcome reconciliation or caller acknowledgement. The Batch "
                                         "context was left unchanged.");
    }
  }
}

TEST_F(OperationIntents, PhasesAdvanceOnlyFromWhatTheCallerSaw) {
  const auto reserved = intent_of(result_of(kId), Phase::Reserved);
  // Nothing is stored yet. Advancing must not create the missing intent from the caller's copy, so
  // it fails and reports the reservation as lost.
  EXPECT_EQ(message_of(advance_workflow_operation_phase(runs, reserved, Phase::Reserved, Phase::Started)),
            "Workflow operation '" + std::string(kId) + "' lost its durable reservation. No physical run was started.");
  store(reserved);
  ASSERT_TRUE(advance_workflow_operation_phase(runs, reserved, Phase::Reserved, Phase::Started).has_value());
  EXPECT_EQ(read_workflow_operation_intent(runs, kId).value()->phase, Phase::Started);
  // A stale second advance, and one over another binding, change nothing.
  EXPECT_EQ(code_of(advance_workflow_operation_phase(runs, reserved, Phase::Reserved, Phase::Started)),
            "workflow_operation_intent_conflict");
  auto moved = reserved;
  // The expected phase, Started, does match what is stored, so only the start time can cause the
  // refusal. A difference of one millisecond makes it another binding.
  moved.started_at_ms += 1;
  EXPECT_EQ(message_of(advance_workflow_operation_phase(runs, moved, Phase::Started, Phase::CommitPending)),
            "Workflow operation '" + std::string(kId) + "' changed unexpectedly. No physical run was started.");
  EXPECT_EQ(read_workflow_operation_intent(runs, kId).value()->phase, Phase::Started);
}

TEST_F(OperationIntents, MarkingCommittedRepeatsHarmlesslyAndNeverRevivesReservedOrReconciled) {
  const auto result = result_of(kId);
  auto built = mark_workflow_operation_committed(runs, result);  // no intent survived: built from the result
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->phase, Phase::CommittedAwaitingCallerAck);
  EXPECT_EQ(built->committed_at_ms, result.finished_at_ms);
  // The two intents differ in phase and still have the same binding, so same_binding leaves the
  // phase out of the comparison.
  EXPECT_TRUE(same_binding(*built, intent_of(result, Phase::Reserved)));
  // A repeated mark on an intent that is already committed succeeds and returns it unchanged, so a
  // caller unsure of its first attempt can simply try again.
  auto again = mark_workflow_operation_committed(runs, result);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *built);

  // Without a finish time the committed time falls back to the start time. Each round stores a
  // fresh intent first, so both phases are marked from their own state and not from the previous
  // round's result.
  auto unfinished = result;
  unfinished.finished_at_ms.reset();
  for (Phase phase : {Phase::Started, Phase::CommitPending}) {
    store(intent_of(result, phase));
    EXPECT_EQ(mark_workflow_operation_committed(runs, unfinished).value().committed_at_ms, result.started_at_ms);
  }
  for (Phase phase : {Phase::Reserved, Phase::Reconciled}) {
    store(intent_of(result, phase));
    EXPECT_EQ(message_of(mark_workflow_operation_committed(runs, result)),
              "Committed Workflow operation '" + std::string(kId) +
                  "' conflicts with its durable caller-acknowledgement state.");
    // The refusal must also leave the stored phase alone; an error returned after the file had
    // been overwritten would pass the message check above.
    EXPECT_EQ(read_workflow_operation_intent(runs, kId).value()->phase, phase);
  }
}

TEST_F(OperationIntents, MarkingReconciledKeepsTheFirstTime) {
  const auto started = intent_of(result_of(kId), Phase::Started);
  store(started);
  auto first = mark_workflow_operation_reconciled(runs, started, 111);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, std::pair(std::string(kId), std::uint64_t{111}));
  auto stored = read_workflow_operation_intent(runs, kId).value().value();
  EXPECT_EQ(stored.phase, Phase::Reconciled);
  EXPECT_EQ(stored.reconciled_at_ms, 111u);
  // Given the intent as now stored, a second mark succeeds but answers the first time, 111, and
  // ignores 222.
  EXPECT_EQ(mark_workflow_operation_reconciled(runs, stored, 222).value().second, 111u);
  // The caller's old copy still says Started while the file says Reconciled, so it is refused as
  // stale even though the operation is the same one.
  EXPECT_EQ(code_of(mark_workflow_operation_reconciled(runs, started, 333)), "workflow_operation_intent_conflict");
}

TEST_F(OperationIntents, RemovingAMissingOperationSucceedsAndRemovingOneTakesItsFolder) {
  // Nothing exists under this id yet, and removal still succeeds, so it can be repeated without
  // first checking whether the operation is there.
  EXPECT_TRUE(remove_workflow_operation(runs, kId).has_value());
  store(intent_of(result_of(kId), Phase::Reserved));
  ASSERT_TRUE(remove_workflow_operation(runs, kId).has_value());
  EXPECT_FALSE(fs::exists(root / "workflow_operations" / kId));
}

}  // namespace
}  // namespace kestrum::application::testing
