// The checks of stored workflow results and batch files: the run folder rule, the read-back
// of a run's result, the commit journal's result, a recovered result against its request,
// the batch session and ledger rules and the appending of a run to a session.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.hpp"
#include "records/batch_checks.hpp"
#include "records/batch_statistics.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::records::testing {
namespace {

// The code of the refusal, or "" when the check passes.
template <class E>
std::string code_of(const E& outcome) {
  // error() is read just when the outcome converts to false, as a successful outcome holds no
  // error to read.
  return outcome ? std::string() : outcome.error().code;
}
template <class E>
std::string message_of(const E& outcome) {
  return outcome ? std::string() : outcome.error().message;
}

// An operation id has one accepted spelling, while a fingerprint may be written in either letter
// case.
TEST(WorkflowChecks, IdentifierAndFingerprintForms) {
  EXPECT_TRUE(is_canonical_workflow_operation_id(kOperationId));
  // The refused forms are upper case, no hyphens, braces, a leading space, a digit outside hex and
  // the empty text. The id also forms part of a folder name, so one operation must not have
  // several spellings.
  for (std::string_view bad : {"0F8C2A4E-9B1D-4C3E-8A7F-112233445566", "0f8c2a4e9b1d4c3e8a7f112233445566",
                               "{0f8c2a4e-9b1d-4c3e-8a7f-112233445566}", " 0f8c2a4e-9b1d-4c3e-8a7f-112233445566",
                               "0f8c2a4e-9b1d-4c3e-8a7f-11223344556g", ""}) {
    EXPECT_FALSE(is_canonical_workflow_operation_id(bad)) << bad;
  }
  std::string fp(kFingerprint);
  EXPECT_TRUE(is_configuration_fingerprint(fp));
  std::string upper = fp;
  // The cast to unsigned char is needed because toupper has undefined behaviour for negative
  // values, which a plain char can hold.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(is_configuration_fingerprint(upper));
  // Lengths 63 and 65 are refused. The last case drops one character and adds "g", so the length
  // stays 64 and the digit alone is at fault.
  EXPECT_FALSE(is_configuration_fingerprint(fp.substr(1)));
  EXPECT_FALSE(is_configuration_fingerprint(fp + "0"));
  EXPECT_FALSE(is_configuration_fingerprint(fp.substr(1) + "g"));
}

// A run folder must lie directly below the root and be named by a number, an underscore and the
// operation id, and the result file must lie directly in it under its fixed name.
TEST(WorkflowChecks, OutputFolderRule) {
  const std::string id(kOperationId);
  const std::string folder = run_folder();
  const std::string file = folder + "/workflow_run_result.json";
  struct Row {
    std::string_view rule;
    std::string root, id, folder, file;
    bool valid;
  };
  // Most refused rows keep the file inside the folder they name, so that the folder itself causes
  // the refusal. The rows for "a/b" and the empty id build folder names that would match as plain
  // text, so the id needs its own check. The row with ".." shows that paths are resolved before
  // they are compared: its folder ends up beside the root, not below it.
  const Row rows[] = {
      {"the planned folder and file", std::string(kRoot), id, folder, file, true},
      {"separators and . components do not matter", std::string(kRoot) + "/", id,
       std::string(kRoot) + "//./1760000000123_" + id + "/", folder + "/./workflow_run_result.json", true},
      {"a folder of another id", std::string(kRoot), id, run_folder("other"), run_folder("other") + "/workflow_run_result.json", false},
      {"a file outside the folder", std::string(kRoot), id, folder, std::string(kRoot) + "/workflow_run_result.json", false},
      {"another file name", std::string(kRoot), id, folder, folder + "/result.json", false},
      {"a folder below another folder", std::string(kRoot), id, std::string(kRoot) + "/x/1_" + id,
       std::string(kRoot) + "/x/1_" + id + "/workflow_run_result.json", false},
      {"a folder that climbs out", std::string(kRoot), id, std::string(kRoot) + "/../1_" + id,
       std::string(kRoot) + "/../1_" + id + "/workflow_run_result.json", false},
      {"the root itself", std::string(kRoot), id, std::string(kRoot), std::string(kRoot) + "/workflow_run_result.json", false},
      {"an id with a path character", std::string(kRoot), "a/b", std::string(kRoot) + "/1_a/b",
       std::string(kRoot) + "/1_a/b/workflow_run_result.json", false},
      {"an empty id", std::string(kRoot), "", std::string(kRoot) + "/1_", std::string(kRoot) + "/1_/workflow_run_result.json", false},
      {"letter case matters", std::string(kRoot), id, "/home/op/Pictures/KESTRUM Studio/workflowruns/1_" + id,
       "/home/op/Pictures/KESTRUM Studio/workflowruns/1_" + id + "/workflow_run_result.json", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    auto outcome = validate_workflow_output_path(row.root, row.id, row.folder, row.file);
    EXPECT_EQ(outcome.has_value(), row.valid);
    // An accepted row has no error, so the code, message and recoverable flag are read for refused
    // rows alone.
    if (!row.valid) {
      EXPECT_EQ(code_of(outcome), "workflow_output_path_invalid");
      EXPECT_EQ(message_of(outcome), "The saved workflow output path is outside the WorkflowRuns directory.");
      EXPECT_TRUE(outcome.error().recoverable);
    }
  }
}

TEST(WorkflowChecks, StoredResultOfAnOperation) {
  const std::string path = run_folder() + "/workflow_run_result.json";
  // The path, folder, id and root stay fixed in this lambda, so a refusal can come from nothing
  // but the changed record.
  auto check = [&](const model::WorkflowRunResult& r) {
    return check_stored_workflow_result(r, path, run_folder(), kOperationId, kRoot);
  };
  EXPECT_TRUE(check(full_result()).has_value());

  // Version 4 is above the version 3 that the fixture writes, and the message quotes both the file
  // and the version found.
  auto newer = full_result();
  newer.schema_version = 4;
  EXPECT_EQ(message_of(check(newer)), "Workflow result '" + path + "' uses unsupported schema version 4.");
  EXPECT_EQ(code_of(check(newer)), "workflow_result_schema_unsupported");

  // The same record is refused at schema 3 and accepted at schema 2, so the missing declaration
  // counts as an error just for the newer schema.
  auto unbound = full_result();
  unbound.batch_binding_known = false;
  EXPECT_EQ(code_of(check(unbound)), "workflow_result_invalid");
  EXPECT_EQ(message_of(check(unbound)), "Workflow result '" + path + "' does not declare its Batch binding.");
  unbound.schema_version = 2;  // older results need not declare it
  EXPECT_TRUE(check(unbound).has_value());

  // An empty operation id is reported as a mismatch with the requested operation, not as a
  // malformed result.
  auto anonymous = full_result();
  anonymous.operation_id.clear();
  EXPECT_EQ(code_of(check(anonymous)), "workflow_operation_result_mismatch");
  EXPECT_EQ(message_of(check(anonymous)), "Workflow output '" + run_folder() + "' does not belong to operation '" +
                                              std::string(kOperationId) + "'. No new physical run was started.");

  // Another operation's result copied into this folder is named by the folder it lies in.
  auto foreign = full_result();
  foreign.operation_id = foreign.run_id = "1a2b3c4d-0000-4000-8000-00000000000f";
  // The recorded folder is changed too, so that the expected message can tell the folder the file
  // was read from apart from the one the record claims.
  foreign.output_folder = std::string(kRoot) + "/1700000000000_" + foreign.operation_id;
  EXPECT_EQ(message_of(check(foreign)), "Workflow output '" + run_folder() + "' does not belong to operation '" +
                                            std::string(kOperationId) + "'. No new physical run was started.");

  // The identity still matches here, so the refusal comes from the path rule: the recorded result
  // file lies in the root and not in the run folder.
  auto moved = full_result();
  moved.result_json_path = std::string(kRoot) + "/workflow_run_result.json";
  EXPECT_EQ(code_of(check(moved)), "workflow_output_path_invalid");
}

// A result about to be committed must meet stricter rules than a stored one that is read back: the
// current schema, equal operation and run ids in canonical form, a well-formed fingerprint and the
// folder named by the journal.
TEST(WorkflowChecks, CommitJournalResult) {
  const std::string folder = run_folder();
  auto check = [&](const model::WorkflowRunResult& r, std::string_view journal_folder) {
    return validate_workflow_commit_result(r, kRoot, journal_folder);
  };
  EXPECT_TRUE(check(full_result(), folder).has_value());
  // A trailing separator in the journal folder makes no difference, so the folders are compared as
  // paths and not as raw text.
  EXPECT_TRUE(check(full_result(), folder + "/").has_value());

  // Schema 2 passes the read-back check above but is refused here.
  auto older = full_result();
  older.schema_version = 2;
  EXPECT_EQ(code_of(check(older, folder)), "workflow_commit_result_schema_unsupported");
  EXPECT_EQ(message_of(check(older, folder)), "Workflow result schema 2 cannot be committed by schema 3.");

  // The first variant has two valid ids that differ; the second has two equal ids in upper case.
  // Both break the identity rule, so equality alone is not enough.
  auto split = full_result();
  split.run_id = "1a2b3c4d-0000-4000-8000-00000000000f";
  auto upper = full_result();
  for (auto* s : {&upper.operation_id, &upper.run_id}) {
    for (auto& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (const auto& r : {split, upper}) {
    EXPECT_EQ(code_of(check(r, folder)), "workflow_commit_result_identity_invalid");
    EXPECT_EQ(message_of(check(r, folder)), "The Workflow commit result has an invalid operation/run identity.");
  }

  // One variant is a digit short, the other has the right length and a final character outside
  // hex.
  auto short_fp = full_result();
  short_fp.configuration_fingerprint.pop_back();
  auto g_fp = full_result();
  g_fp.configuration_fingerprint.back() = 'g';
  for (const auto& r : {short_fp, g_fp}) {
    EXPECT_EQ(code_of(check(r, folder)), "workflow_commit_result_configuration_invalid");
    EXPECT_EQ(message_of(check(r, folder)), "The Workflow commit result has an invalid configuration fingerprint.");
  }

  // Here the result's own folder does not fit its operation id, so the path rule fails before the
  // journal folder matters.
  auto elsewhere = full_result();
  elsewhere.output_folder = run_folder("other");
  EXPECT_EQ(code_of(check(elsewhere, folder)), "workflow_output_path_invalid");

  // The result is valid in itself, and the journal names a folder for the same id under another
  // number (1760000000999 against 1760000000123). The id alone therefore does not tie a result to
  // its journal, and this case has its own code.
  auto second = std::string(kRoot) + "/1760000000999_" + std::string(kOperationId);
  EXPECT_EQ(code_of(check(full_result(), second)), "workflow_commit_result_path_mismatch");
  EXPECT_EQ(message_of(check(full_result(), second)), "The Workflow commit result does not match its journal output folder.");
}

TEST(WorkflowChecks, RecoveredResultAgainstTheRequest) {
  const std::string id(kOperationId);
  // These values repeat those of full_result(), so the unchanged expectation passes and each
  // variant below differs from it in one member.
  WorkflowRecoveryExpectation expected{kOperationId, "recipe-42", 7, kFingerprint, kBatchId};
  EXPECT_TRUE(check_recovered_workflow_result(full_result(), expected).has_value());

  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have distinct closure types and the braced list would have no common element type.
  for (auto change : {+[](WorkflowRecoveryExpectation& e) { e.recipe_revision = 8; },
                      +[](WorkflowRecoveryExpectation& e) { e.recipe_id = "recipe-43"; },
                      +[](WorkflowRecoveryExpectation& e) { e.configuration_fingerprint = "ab"; }}) {
    auto other = expected;
    change(other);
    auto outcome = check_recovered_workflow_result(full_result(), other);
    EXPECT_EQ(code_of(outcome), "workflow_operation_request_conflict");
    EXPECT_EQ(message_of(outcome),
              "Workflow operation '" + id + "' is already bound to a different Recipe revision or configuration.");
  }

  // The record still holds the expected batch id, yet it is refused because batch_binding_known is
  // false: the flag decides whether the id may be relied on.
  auto legacy = full_result();
  legacy.schema_version = 2;
  legacy.batch_binding_known = false;
  auto unknown = check_recovered_workflow_result(legacy, expected);
  EXPECT_EQ(code_of(unknown), "workflow_operation_batch_binding_unknown");
  EXPECT_EQ(message_of(unknown),
            "Workflow operation '" + id +
                "' is committed, but its Batch binding cannot be safely reconciled with the current application "
                "version. The committed run was not added to the active Batch.");

  // The message writes "none" for an absent active batch, so a run bound to a batch cannot be
  // taken over while no batch is active.
  auto no_batch = expected;
  no_batch.active_batch_id = std::nullopt;
  auto conflict = check_recovered_workflow_result(full_result(), no_batch);
  EXPECT_EQ(code_of(conflict), "workflow_operation_batch_binding_conflict");
  EXPECT_EQ(message_of(conflict), "Workflow operation '" + id + "' is already committed for Batch '" +
                                      std::string(kBatchId) +
                                      "' and cannot be reused for the current Batch 'none'. No new physical run was started.");
  // Absent on both sides counts as agreement.
  auto unbatched = full_result();
  unbatched.active_batch_id.reset();
  EXPECT_TRUE(check_recovered_workflow_result(unbatched, no_batch).has_value());
}

// Sets the members the tests rely on and leaves schema_version at its default, which the validator
// must accept for the first expectation below to hold.
model::WorkflowOperationIntent intent() {
  model::WorkflowOperationIntent i;
  i.operation_id = std::string(kOperationId);
  i.recipe_id = "recipe-42";
  i.configuration_fingerprint = std::string(kFingerprint);
  i.output_folder = run_folder();
  return i;
}

TEST(WorkflowChecks, OperationIntent) {
  EXPECT_TRUE(validate_workflow_operation_intent(intent(), kOperationId, kRoot).has_value());
  auto newer = intent();
  newer.schema_version = 2;
  EXPECT_EQ(code_of(validate_workflow_operation_intent(newer, kOperationId, kRoot)),
            "workflow_operation_intent_version_unsupported");
  // Another operation's id and the three malformed fingerprints (63 digits, 65 digits, a leading
  // "z") share one code and message, so a caller cannot tell from the refusal which member was
  // wrong.
  auto other = intent();
  other.operation_id = "1a2b3c4d-0000-4000-8000-00000000000f";
  auto fp63 = intent();
  fp63.configuration_fingerprint.pop_back();
  auto fp65 = intent();
  fp65.configuration_fingerprint += "a";
  auto fp_bad = intent();
  fp_bad.configuration_fingerprint[0] = 'z';
  for (const auto& i : {other, fp63, fp65, fp_bad}) {
    auto outcome = validate_workflow_operation_intent(i, kOperationId, kRoot);
    EXPECT_EQ(code_of(outcome), "workflow_operation_intent_invalid");
    EXPECT_EQ(message_of(outcome), "The pending Workflow operation binding is invalid. No new physical run was started.");
  }
  // The folder name fits the operation and just its parent is wrong, so this is a path refusal and
  // not a binding refusal.
  auto outside = intent();
  outside.output_folder = "/tmp/1_" + std::string(kOperationId);
  EXPECT_EQ(code_of(validate_workflow_operation_intent(outside, kOperationId, kRoot)), "workflow_output_path_invalid");
}

// Three batch bindings have to agree before a journal is replayed: the result's, the journal's and
// the one active now. The two kinds of disagreement have separate messages.
TEST(WorkflowChecks, CommitJournalBeforeReplay) {
  model::WorkflowCommitJournal journal{1, full_result(), run_folder(), std::string(kBatchId)};
  EXPECT_TRUE(validate_workflow_commit_journal(journal, kRoot, kBatchId).has_value());
  auto newer = journal;
  newer.schema_version = 2;
  EXPECT_EQ(code_of(validate_workflow_commit_journal(newer, kRoot, kBatchId)),
            "workflow_commit_journal_version_unsupported");
  // The journal folder is a well-placed folder for the right operation but not the one in the
  // result, which gives the same code as the commit check above.
  auto moved = journal;
  moved.output_folder = std::string(kRoot) + "/9_" + std::string(kOperationId);
  EXPECT_EQ(code_of(validate_workflow_commit_journal(moved, kRoot, kBatchId)), "workflow_commit_result_path_mismatch");
  // The journal is unchanged and the active batch is gone, so replaying it would record the run
  // against a batch that is no longer current.
  auto changed = validate_workflow_commit_journal(journal, kRoot, std::nullopt);
  EXPECT_EQ(code_of(changed), "workflow_commit_journal_batch_mismatch");
  EXPECT_EQ(message_of(changed), "The pending Workflow commit cannot be reconciled because its active Batch changed.");
  // Here the journal agrees with the active batch and the result inside it has no batch.
  auto unbound = journal;
  unbound.result.active_batch_id.reset();
  EXPECT_EQ(message_of(validate_workflow_commit_journal(unbound, kRoot, kBatchId)),
            "The pending Workflow result does not match its journal Batch binding.");
}

TEST(BatchChecks, SanitizedIdentifier) {
  // The space and the slash each become one underscore, while letters, digits and existing
  // underscores stay.
  EXPECT_EQ(sanitize_batch_id("1760000000000_Line A/B_3fa2c1"), "1760000000000_Line_A_B_3fa2c1");
  // Outer blanks are trimmed before replacement, or they would turn into underscores. The umlaut
  // takes two bytes in UTF-8 but yields one underscore, so the replacement goes by character and
  // not by byte. The hyphen is kept.
  EXPECT_EQ(sanitize_batch_id("  12_Pr\u00fcfung-1_abc  "), "12_Pr_fung-1_abc");
  // U+3000 is the ideographic space, so trimming has to know more than ASCII blanks. An id with
  // nothing left falls back to "Batch".
  EXPECT_EQ(sanitize_batch_id(" \u3000 "), "Batch");
  // Both dots and the slash are replaced, giving three underscores, so the result cannot step out
  // of its parent folder.
  EXPECT_EQ(sanitize_batch_id("../x"), "___x");
}

TEST(BatchChecks, SessionRules) {
  auto session = full_session();
  EXPECT_TRUE(validate_batch_session(kBatchesRoot, session).has_value());
  // The root may be spelled with extra separators and "." components and still match the session's
  // folder.
  EXPECT_TRUE(validate_batch_session(std::string(kBatchesRoot) + "/./", session).has_value());

  auto newer = session;
  newer.schema_version = 3;
  auto refused = validate_batch_session(kBatchesRoot, newer);
  EXPECT_EQ(code_of(refused), "batch_schema_version_unsupported");
  EXPECT_EQ(message_of(refused), "Batch schema version 3 is newer than supported version 2.");

  // Works on a copy and sets the id and folder together, so that the two can agree with each other
  // and still break the location rule.
  auto relocated = [&](std::string id, std::string folder) {
    auto s = session;
    s.batch_id = std::move(id);
    s.output_folder = std::move(folder);
    return validate_batch_session(kBatchesRoot, s);
  };
  const std::string root(kBatchesRoot);
  // The cases are an empty id on the root itself, an id that sanitizing would change ("a b"
  // becomes "a_b"), a step upwards, a folder of another name, a folder one level too deep and one
  // below another root. In the first three the folder agrees with the id, so matching the two is
  // not sufficient.
  for (const auto& outcome : {relocated("", root), relocated("a b", root + "/a b"), relocated("..", root + "/.."),
                              relocated("b", root + "/c"), relocated("b", root + "/x/b"), relocated("b", "/tmp/b")}) {
    EXPECT_EQ(code_of(outcome), "batch_location_invalid");
    EXPECT_EQ(message_of(outcome), "The recovered batch identifier or output folder is outside the managed Batch root.");
  }
}

// Appends one run item and one full run for each id in the same order, since a ledger pairs them
// by position. The session's counters are not updated here, and the ledger check passes all the
// same.
model::BatchLedger ledger_of(std::initializer_list<std::string_view> ids) {
  model::BatchLedger ledger;
  ledger.session = full_session();
  for (auto id : ids) {
    auto run = full_result(id);
    ledger.session.run_items.push_back(make_batch_run_item(run));
    ledger.runs.push_back(run);
  }
  return ledger;
}

TEST(BatchChecks, LedgerRules) {
  constexpr std::string_view kA = "0f8c2a4e-9b1d-4c3e-8a7f-112233445566";
  constexpr std::string_view kB = "1a2b3c4d-0000-4000-8000-00000000000f";
  // This path does not lie below the batch root, yet the ledger passes, so the check uses it for
  // its messages and not as a location to verify.
  const std::string path = "/B/batch_ledger.json";
  const std::string inconsistent = "Batch ledger '" + path + "' is internally inconsistent.";
  EXPECT_TRUE(check_batch_ledger(kBatchesRoot, path, ledger_of({kA, kB})).has_value());

  // The variants are an unknown ledger version, two items with one run, and the right runs in the
  // wrong order. The last holds the same set of ids, so comparing counts or sets would miss it.
  auto version = ledger_of({kA});
  version.schema_version = 2;
  auto fewer = ledger_of({kA, kB});
  fewer.runs.pop_back();
  auto swapped = ledger_of({kA, kB});
  std::swap(swapped.runs[0], swapped.runs[1]);
  for (const auto& ledger : {version, fewer, swapped}) {
    auto outcome = check_batch_ledger(kBatchesRoot, path, ledger);
    EXPECT_EQ(code_of(outcome), "batch_ledger_invalid");
    EXPECT_EQ(message_of(outcome), inconsistent);
  }

  // A run bound to another batch gets its own message, which names the batch and not the ledger
  // file.
  auto unbound = ledger_of({kA});
  unbound.runs[0].active_batch_id = "another";
  EXPECT_EQ(message_of(check_batch_ledger(kBatchesRoot, path, unbound)),
            "Batch '" + std::string(kBatchId) + "' contains a Workflow result with inconsistent Batch provenance.");

  // An older run without a declared binding is accepted when a ledger is checked, but the call
  // with true demands schema 3 for all runs. An old ledger thus stays readable while an operation
  // that needs the current schema refuses it.
  auto legacy_run = ledger_of({kA});
  legacy_run.runs[0].schema_version = 2;
  legacy_run.runs[0].batch_binding_known = false;
  EXPECT_TRUE(check_batch_ledger(kBatchesRoot, path, legacy_run).has_value());
  auto strict = check_batch_ledger_runs(legacy_run, true);
  EXPECT_EQ(code_of(strict), "batch_workflow_result_schema_unsupported");
  EXPECT_EQ(message_of(strict), "Batch '" + std::string(kBatchId) +
                                    "' contains Workflow result schema 2, but this operation requires schema 3. The "
                                    "authoritative ledger was not rewritten.");
  // A schema above 3 is refused even by the lenient check, so leniency extends to older versions
  // alone.
  legacy_run.runs[0].schema_version = 4;
  EXPECT_EQ(code_of(check_batch_ledger(kBatchesRoot, path, legacy_run)), "batch_workflow_result_schema_unsupported");

  // The session in the ledger and the marker must be equal as records. A trailing separator names
  // the same folder but still counts as a difference, unlike in the path rules above.
  auto marker = full_session();
  EXPECT_TRUE(check_ledger_matches_session(path, ledger_of({}), marker).has_value());
  marker.output_folder += "/";
  EXPECT_EQ(message_of(check_ledger_matches_session(path, ledger_of({}), marker)),
            "Batch ledger '" + path + "' does not match its active marker.");
}

TEST(BatchChecks, AppendingARunToTheSession) {
  auto session = full_session();
  // The fixture is a completed batch, which takes no runs, so it is reopened and its finish time
  // cleared first.
  session.status = model::BatchSessionStatus::Active;
  session.finished_at_ms.reset();
  auto result = full_result();
  // The value true means the run was added, and the counters and summary are brought up to date in
  // the same call. This is an ASSERT because the duplicate checks below need the added item.
  ASSERT_EQ(append_workflow_run_to_session(session, result), true);
  EXPECT_EQ(session.total_count, 1u);
  EXPECT_EQ(session.fail_count, 1u);
  EXPECT_EQ(session.auto_measurement_summary.unit, "mm");

  // The same run again, by runId or by operationId, adds nothing.
  EXPECT_EQ(append_workflow_run_to_session(session, result), false);
  // The run id differs and the operation id still matches, so a retried operation is recognised. A
  // duplicate is a success with the value false, not an error.
  auto same_operation = result;
  same_operation.run_id = "renamed";
  EXPECT_EQ(append_workflow_run_to_session(session, same_operation), false);
  EXPECT_EQ(session.run_items.size(), 1u);

  // A fresh id keeps the duplicate rule from answering first, so the foreign batch id is what gets
  // refused.
  auto other = full_result("1a2b3c4d-0000-4000-8000-00000000000f");
  other.active_batch_id = "elsewhere";
  auto mismatch = append_workflow_run_to_session(session, other);
  EXPECT_EQ(code_of(mismatch), "batch_workflow_binding_mismatch");
  EXPECT_EQ(message_of(mismatch), "Workflow operation '1a2b3c4d-0000-4000-8000-00000000000f' is not bound to active "
                                  "Batch '" + std::string(kBatchId) + "'.");

  // With the batch corrected, just the recipe revision differs, 8 against 7.
  other.active_batch_id = std::string(kBatchId);
  other.recipe_revision = 8;
  // The copy shows that a refused append leaves the whole session as it was, with neither an item
  // nor a counter changed.
  auto before = session;
  auto wrong_recipe = append_workflow_run_to_session(session, other);
  EXPECT_EQ(code_of(wrong_recipe), "batch_recipe_mismatch");
  EXPECT_EQ(message_of(wrong_recipe),
            "Workflow Recipe recipe-42 revision 8 does not match active Batch Recipe recipe-42 revision 7.");
  EXPECT_EQ(session, before);

  // The revision still differs here, yet the missing fingerprint is what gets reported, so that
  // check comes before the recipe comparison.
  auto legacy = session;
  legacy.configuration_fingerprint.clear();
  auto missing = append_workflow_run_to_session(legacy, other);
  EXPECT_EQ(code_of(missing), "batch_recipe_binding_missing");
  EXPECT_EQ(message_of(missing),
            "This recovered batch predates Recipe binding. End it and start a new batch before recording another run.");

  // The run still has the wrong recipe revision, but a completed batch answers false without an
  // error, so the status is looked at before the recipe.
  auto completed = full_session();
  EXPECT_EQ(append_workflow_run_to_session(completed, other), false);
  EXPECT_TRUE(completed.run_items.empty());
}

}  // namespace
}  // namespace kestrum::records::testing
