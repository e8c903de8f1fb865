// The run result, the operation intent and the commit journal: round trips of fully
// populated records through every file form, the members that may be absent or null, and
// the array forms.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "json/write.hpp"
#include "support/record_forms.hpp"
#include "records/workflow.hpp"

namespace kestrum::records::testing {
namespace {

using model::WorkflowCommitJournal;
using model::WorkflowOperationIntent;
using model::WorkflowRunResult;

// The pretty file text (with its line feed) read back in memory and from a file, and the
// compact text read back as a value, all give the record again.
template <class T>
void expect_file_round_trip(const T& record, std::string_view kind) {
  // Writing returns an expected value, so a failure is checked before the text is used. An ASSERT
  // here leaves only this helper; the calling test carries on after it.
  auto text = workflow_file_text(record, kind);
  ASSERT_TRUE(text.has_value()) << text.error().message;
  ASSERT_FALSE(text->empty());
  EXPECT_EQ(text->back(), '\n');
  // Together with the line above, this asks for exactly one line feed at the end. Looking at the
  // second last character needs a text of two or more, which any JSON object with its line feed
  // has.
  EXPECT_NE((*text)[text->size() - 2], '\n');
  // The same text is read through both text readers, since they are separate paths that must agree
  // on the record.
  for (Form form : {Form::kSlice, Form::kStream}) {
    auto read = read_as<T>(*text, form);
    ASSERT_TRUE(read.has_value()) << form << ": " << read.error().display();
    EXPECT_EQ(*read, record) << form;
  }
  auto compact_read = read_as<T>(to_json(record), Form::kOwned);
  ASSERT_TRUE(compact_read.has_value()) << compact_read.error().display();
  EXPECT_EQ(*compact_read, record);
}

TEST(WorkflowRunResultRecord, FullyPopulatedResultRoundTripsThroughTheFileForms) {
  expect_file_round_trip(full_result(), kWorkflowResultCommitKind);
}

TEST(WorkflowRunResultRecord, PrettyFileFormThroughTheBufferedFileWriter) {
  auto record = full_result();
  json::testing::TempTextFile file("");
  {
    json::FileOutput out(file.fd());
    json::PrettyFileWriter writer(out);
    ASSERT_TRUE(write_json_pretty_file(record, writer).has_value());
    // The output is buffered, so the last part of the text reaches the file only with this flush.
    // Without it the reader could meet a text that is cut short.
    ASSERT_TRUE(out.flush().has_value());
  }
  ::lseek(file.fd(), 0, SEEK_SET);
  // Writer and reader share one descriptor and therefore one file offset, which stands at the end
  // after writing. Without the rewind above, this input would find nothing to read.
  json::FileInput in(file.fd());
  auto read = from_json_reader<WorkflowRunResult>(in);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(*read, record);
}

// Holds the 14 members that must be present and leaves out the other 10. The refusal table edits
// this text by exact match, so a change to its spacing or member order must be made in those rows
// too.
constexpr std::string_view kMinimalResult =
    R"({"schemaVersion":3,"runId":"r","startedAtMs":1,"recipeId":"x","recipeRevision":2,"recipeName":"n","recipeMode":"draft","configurationFingerprint":"f","overallStatus":"passed","frameSource":"s","outputFolder":"o","resultJsonPath":"p","stepResults":[],"validationResult":{"severity":"passed","issues":[],"summaryLines":[]}})";

TEST(WorkflowRunResultRecord, AbsentMembersAreWrittenAsNullInTableOrder) {
  auto read = from_json_slice<WorkflowRunResult>(kMinimalResult);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  // Not each absent member becomes null: operationId falls back to an empty string and
  // batchBindingKnown to false. The other eight are optional values and are written as null.
  EXPECT_EQ(read->operation_id, "");
  EXPECT_FALSE(read->batch_binding_known);
  EXPECT_EQ(
      to_json(*read),
      R"({"schemaVersion":3,"operationId":"","runId":"r","startedAtMs":1,"finishedAtMs":null,"recipeId":"x","recipeRevision":2,"recipeName":"n","recipeMode":"draft","configurationFingerprint":"f","batchBindingKnown":false,"activeBatchId":null,"referenceContentSha256":null,"overallStatus":"passed","frameSource":"s","outputFolder":"o","resultJsonPath":"p","stepResults":[],"validationResult":{"severity":"passed","issues":[],"summaryLines":[]},"executionPreview":null,"inspectionResult":null,"autoMeasurementResult":null,"reportArtifacts":null,"errorMessage":null})");
}

// A member replaced in the minimal text, for the refusal table.
std::string with(std::string_view from, std::string_view to) {
  // Only the first match is replaced, and it has to exist: find would otherwise give npos, and
  // replace throws std::out_of_range for it. A member is added by matching a key and putting the
  // new member before it, as the operationId row does with "runId".
  std::string text(kMinimalResult);
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(WorkflowRunResultRecord, ReaderRules) {
  struct Row {
    std::string_view rule;
    std::string input;
    std::string_view message;  // empty: reads
  };
  // Left out and null are different cases: operationId and batchBindingKnown may be absent but are
  // refused as null. A repeated member is refused even when both values are the same. Where a row
  // removes a member, its comma goes with it, so that the reader's rule is tested and not the JSON
  // syntax.
  const Row rows[] = {
      {"recipeMode as a one-key object", with(R"("recipeMode":"draft")", R"("recipeMode":{"mixed":null})"), ""},
      {"recipeMode texts are case-sensitive", with(R"("recipeMode":"draft")", R"("recipeMode":"Mixed")"),
       "unknown variant `Mixed`, expected one of `draft`, `inspection`, `measurement`, `mixed`"},
      {"validationResult is required", with(R"(,"validationResult":{"severity":"passed","issues":[],"summaryLines":[]})", ""),
       "missing field `validationResult`"},
      {"validationResult may not be null",
       with(R"({"severity":"passed","issues":[],"summaryLines":[]})", "null"),
       "invalid type: null, expected struct RecipeValidationResult"},
      {"runId and recipeId missing: runId is named",
       with(R"("runId":"r","startedAtMs":1,"recipeId":"x",)", R"("startedAtMs":1,)"), "missing field `runId`"},
      {"operationId may not be null", with(R"("runId")", R"("operationId":null,"runId")"),
       "invalid type: null, expected a string"},
      {"batchBindingKnown may not be null", with(R"("runId")", R"("batchBindingKnown":null,"runId")"),
       "invalid type: null, expected a boolean"},
      {"a repeated member", with(R"("runId":"r")", R"("runId":"r","runId":"r")"), "duplicate field `runId`"},
      {"unknown members are skipped", with(R"("runId")", R"("future":[{"a":1}],"runId")"), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    auto read = from_json_slice<WorkflowRunResult>(row.input);
    if (row.message.empty()) {
      // The streamed part is evaluated only when the check fails, so error() is not called on a
      // result that holds a record.
      EXPECT_TRUE(read.has_value()) << read.error().display();
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().message, row.message);
    }
  }
}

TEST(WorkflowRunResultRecord, ArrayFormHoldsAllTwentyFourValues) {
  auto record = full_result();
  json::Value value = to_value(record);
  json::Value array = json::Value::array();
  // The names come in declaration order, which is the order the array form expects. Each lookup is
  // dereferenced directly, which relies on the writer giving every member, with null for an absent
  // one.
  for (std::string_view name : member_names<WorkflowRunResult>()) {
    array.as_array().push_back(*value.as_object().find(name));
  }
  // A member added to or removed from the record changes this count and the one in the message at
  // the end of the test.
  ASSERT_EQ(array.as_array().size(), 24u);
  std::string text = to_json(array);
  auto read = from_json_slice<WorkflowRunResult>(text);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(*read, record);

  // An extra value is refused even when it is null. Only the refusal is checked here, not its
  // message.
  json::Value longer = array;
  longer.as_array().push_back(json::Value(nullptr));
  auto too_long = from_json_slice<WorkflowRunResult>(to_json(longer));
  ASSERT_FALSE(too_long.has_value());

  // The value dropped is the last one, errorMessage, which an object may leave out. In the array
  // form its place must still be filled, so 23 values are refused.
  json::Value shorter = array;
  shorter.as_array().pop_back();
  auto too_short = from_json_slice<WorkflowRunResult>(to_json(shorter));
  ASSERT_FALSE(too_short.has_value());
  EXPECT_EQ(too_short.error().message, "invalid length 23, expected struct WorkflowRunResult with 24 elements");
}

TEST(WorkflowOperationIntentRecord, AbsentOptionalsAreRewrittenAsNull) {
  // Gives 8 of the 11 members. activeBatchId, committedAtMs and reconciledAtMs are absent, and the
  // phase is a one-key object that comes back as plain text.
  constexpr std::string_view kIntent =
      R"({"schemaVersion":1,"operationId":"0f8c2a4e-9b1d-4c3e-8a7f-112233445566","recipeId":"recipe-42","recipeRevision":7,"configurationFingerprint":"ab","startedAtMs":5,"outputFolder":"/w/5_0f8c2a4e-9b1d-4c3e-8a7f-112233445566","phase":{"reserved":null}})";
  auto read = from_json_slice<WorkflowOperationIntent>(kIntent);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  auto text = workflow_file_text(*read, kWorkflowOperationIntentCommitKind);
  ASSERT_TRUE(text.has_value());
  // The three absent members return as null in their declared places: activeBatchId in the middle,
  // the two times at the end.
  EXPECT_EQ(*text,
            "{\n"
            "  \"schemaVersion\": 1,\n"
            "  \"operationId\": \"0f8c2a4e-9b1d-4c3e-8a7f-112233445566\",\n"
            "  \"recipeId\": \"recipe-42\",\n"
            "  \"recipeRevision\": 7,\n"
            "  \"configurationFingerprint\": \"ab\",\n"
            "  \"activeBatchId\": null,\n"
            "  \"startedAtMs\": 5,\n"
            "  \"outputFolder\": \"/w/5_0f8c2a4e-9b1d-4c3e-8a7f-112233445566\",\n"
            "  \"phase\": \"reserved\",\n"
            "  \"committedAtMs\": null,\n"
            "  \"reconciledAtMs\": null\n"
            "}\n");

  std::string upper(kIntent);
  // 17 is the length of {"reserved":null}, so the whole object is exchanged for a plain string.
  // The capital R is then the only thing left to refuse.
  upper.replace(upper.find(R"({"reserved":null})"), 17, R"("Reserved")");
  auto refused = from_json_slice<WorkflowOperationIntent>(upper);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message,
            "unknown variant `Reserved`, expected one of `reserved`, `started`, `commit-pending`, "
            "`committed-awaiting-caller-ack`, `reconciled`");

  // An array is an accepted shape for this record, so an empty one fails on its length and not on
  // its type.
  auto wrong_type = from_json_slice<WorkflowOperationIntent>("[]");
  ASSERT_FALSE(wrong_type.has_value());
  EXPECT_EQ(wrong_type.error().message,
            "invalid length 0, expected struct WorkflowOperationIntent with 11 elements");
  // A bare number is neither object nor array, so this refusal is about the type and names the
  // value found.
  auto not_object = from_json_slice<WorkflowOperationIntent>("7");
  ASSERT_FALSE(not_object.has_value());
  EXPECT_EQ(not_object.error().message, "invalid type: integer `7`, expected struct WorkflowOperationIntent");
}

TEST(WorkflowOperationIntentRecord, CommittedIntentRoundTrips) {
  WorkflowOperationIntent intent;
  intent.operation_id = std::string(kOperationId);
  intent.recipe_id = "recipe-42";
  intent.recipe_revision = 7;
  intent.configuration_fingerprint = std::string(kFingerprint);
  intent.active_batch_id = std::string(kBatchId);
  intent.started_at_ms = 1760000000123;
  intent.output_folder = run_folder();
  // Every optional member is set, so this round trip covers the values that the test above has as
  // null. It also pairs a reconciled time with a phase other than Reconciled, so the reader does
  // not tie the two together.
  intent.phase = model::WorkflowOperationPhase::CommittedAwaitingCallerAck;
  intent.committed_at_ms = 1760000000456;
  intent.reconciled_at_ms = 1760000000789;
  expect_file_round_trip(intent, kWorkflowOperationIntentCommitKind);
}

TEST(WorkflowCommitJournalRecord, JournalWithFullResultRoundTrips) {
  WorkflowCommitJournal journal;
  // The journal carries the whole run result as a nested record, so its optional and nested
  // members must survive one level deeper, with the file's indentation.
  journal.result = full_result();
  journal.output_folder = run_folder();
  journal.active_batch_id = std::string(kBatchId);
  expect_file_round_trip(journal, kWorkflowCommitJournalCommitKind);

  auto short_array = from_json_slice<WorkflowCommitJournal>(R"([1])");
  ASSERT_FALSE(short_array.has_value());
  EXPECT_EQ(short_array.error().message, "invalid length 1, expected struct WorkflowCommitJournal with 4 elements");
  // Both result and activeBatchId are absent here, and result is the one reported.
  auto missing = from_json_slice<WorkflowCommitJournal>(R"({"schemaVersion":1,"outputFolder":"o"})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "missing field `result`");
}

TEST(WorkflowReconciliationReceiptRecord, CompactForm) {
  // The braces fill the members in declaration order, id first and then the time, and the compact
  // text shows the same order.
  model::WorkflowReconciliationReceipt receipt{std::string(kOperationId), 1760000000789};
  EXPECT_EQ(to_json(receipt),
            R"({"operationId":"0f8c2a4e-9b1d-4c3e-8a7f-112233445566","reconciledAtMs":1760000000789})");
}

}  // namespace
}  // namespace kestrum::records::testing
