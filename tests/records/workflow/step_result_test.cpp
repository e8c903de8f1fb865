// Reading and writing one workflow step result in every input form: the optional members,
// the duration that may be left out but not be null, case-sensitive status texts, and the
// eight-element array form.
#include <gtest/gtest.h>

#include "support/record_forms.hpp"
#include "records/workflow.hpp"

namespace kestrum::records::testing {
namespace {

using model::WorkflowStepRunResult;

// Runs each accepted or refused step result through four input forms: a borrowed value, an owned
// value, text in memory and a text stream. Accepted input is compared by what it writes back, so
// defaults and member order are checked along with the reading. Refusals of text are checked again
// in a table of their own, where the expected message includes line and column. The last test
// covers the indented output.
constexpr Form kAllForms[] = {Form::kBorrowed, Form::kOwned, Form::kSlice, Form::kStream};

// Leaves out finishedAtMs, durationMs and message, the three members a step result can do without.
constexpr std::string_view kMinimal =
    R"({"stepIndex":1,"stepName":"Validate Recipe","status":"passed","startedAtMs":1760000000123,"detailLines":[]})";
// The canonical text for the minimal step. Several different inputs must all lead to it, which
// shows that they read as the same record.
constexpr std::string_view kMinimalWritten =
    R"({"stepIndex":1,"stepName":"Validate Recipe","status":"passed","startedAtMs":1760000000123,"finishedAtMs":null,"durationMs":0,"message":null,"detailLines":[]})";

TEST(WorkflowStepRunResultRecord, ReadsInEveryForm) {
  // The row with every member lists them in reverse and expects them back in declaration order. It
  // also uses the largest values, 4294967295 for 32 bits and 18446744073709551615 for 64 bits; the
  // second would lose digits if it passed through a double. Where startedAtMs and detailLines are
  // both missing, startedAtMs is named because it is declared first.
  const ReadCase rows[] = {
      {"absent optionals: no finish, duration 0, no message", kMinimal, writes_back(kMinimalWritten)},
      {"null finish and message are none",
       R"({"stepIndex":1,"stepName":"Validate Recipe","status":"passed","startedAtMs":1760000000123,"finishedAtMs":null,"message":null,"detailLines":[]})",
       writes_back(kMinimalWritten)},
      {"status as a one-key object with null",
       R"({"stepIndex":1,"stepName":"Validate Recipe","status":{"passed":null},"startedAtMs":1760000000123,"detailLines":[]})",
       writes_back(kMinimalWritten)},
      {"unknown keys are skipped and not written back",
       R"({"extra":{"deep":[1,2]},"stepIndex":1,"stepName":"Validate Recipe","status":"passed","startedAtMs":1760000000123,"detailLines":[],"note":null})",
       writes_back(kMinimalWritten)},
      {"array of eight values",
       R"([1,"Validate Recipe","passed",1760000000123,null,0,null,[]])", writes_back(kMinimalWritten)},
      {"every member given",
       R"({"detailLines":["a","b"],"message":"Ready","durationMs":18446744073709551615,"finishedAtMs":5,"startedAtMs":4,"status":"skipped","stepName":"S","stepIndex":4294967295})",
       writes_back(
           R"({"stepIndex":4294967295,"stepName":"S","status":"skipped","startedAtMs":4,"finishedAtMs":5,"durationMs":18446744073709551615,"message":"Ready","detailLines":["a","b"]})")},
      {"stepIndex must be present",
       R"({"stepName":"S","status":"passed","startedAtMs":1,"detailLines":[]})",
       refused("missing field `stepIndex`")},
      {"missing members are named in declaration order",
       R"({"stepIndex":1,"stepName":"S","status":"passed"})", refused("missing field `startedAtMs`")},
      {"detailLines is required", R"({"stepIndex":1,"stepName":"S","status":"passed","startedAtMs":1})",
       refused("missing field `detailLines`")},
  };
  for (const auto& row : rows) {
    // Nine rows in four forms make 36 checks, so a new row has to hold for values as well as for
    // text.
    for (Form form : kAllForms) expect_case<WorkflowStepRunResult>(row, form, true);
  }
}

// The refusals of the text forms carry the reader's position. The buffered file reader has
// taken the character after a number or key when it refuses it, one column further.
struct PositionCase {
  std::string_view rule;
  std::string_view input;
  // Expected from the in-memory text reader, with the position as part of the message.
  std::string_view in_memory;
  // Expected from the stream reader. It is a field of its own because the column can differ for
  // the same input.
  std::string_view from_file;
};

TEST(WorkflowStepRunResultRecord, TextRefusalsCarryThePosition) {
  // Columns count from 1 and mostly point at the last character of what was refused: null ends at
  // column 81, and the seven-value array closes at 56. With nine values, column 34 is the first
  // letter of the ninth. The two readers differ only in the rows with a bad number: -1 ends at
  // column 15, and the stream reader reports 16.
  const PositionCase rows[] = {
      {"durationMs may be left out but not be null",
       R"({"stepIndex":1,"stepName":"S","status":"passed","startedAtMs":1,"durationMs":null,"detailLines":[]})",
       "invalid type: null, expected u64 at line 1 column 81",
       "invalid type: null, expected u64 at line 1 column 81"},
      {"status texts are case-sensitive",
       R"({"stepIndex":1,"stepName":"S","status":"Passed","startedAtMs":1,"detailLines":[]})",
       "unknown variant `Passed`, expected one of `not-started`, `running`, `passed`, `failed`, "
       "`warning`, `error`, `skipped` at line 1 column 47",
       "unknown variant `Passed`, expected one of `not-started`, `running`, `passed`, `failed`, "
       "`warning`, `error`, `skipped` at line 1 column 47"},
      {"an array of seven values", R"([1,"Validate Recipe","passed",1760000000123,null,0,null])",
       "invalid length 7, expected struct WorkflowStepRunResult with 8 elements at line 1 column 56",
       "invalid length 7, expected struct WorkflowStepRunResult with 8 elements at line 1 column 56"},
      {"an array of nine values", R"([1,"S","passed",1,null,0,null,[],true])",
       "trailing characters at line 1 column 34", "trailing characters at line 1 column 34"},
      {"a repeated key", R"({"stepIndex":1,"stepIndex":2})",
       "duplicate field `stepIndex` at line 1 column 26", "duplicate field `stepIndex` at line 1 column 26"},
      {"a negative stepIndex",
       R"({"stepIndex":-1,"stepName":"S","status":"passed","startedAtMs":1,"detailLines":[]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 15",
       "invalid value: integer `-1`, expected u32 at line 1 column 16"},
      {"a stepIndex beyond 32 bits",
       R"({"stepIndex":4294967296,"stepName":"S","status":"passed","startedAtMs":1,"detailLines":[]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 23",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 24"},
      {"a string where an object is expected", R"("passed")",
       "invalid type: string \"passed\", expected struct WorkflowStepRunResult at line 1 column 8",
       "invalid type: string \"passed\", expected struct WorkflowStepRunResult at line 1 column 8"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    // Both checks are EXPECT, so a mismatch in one form does not hide the other or stop the later
    // rows.
    EXPECT_EQ(read_error<WorkflowStepRunResult>(row.input, Form::kSlice), row.in_memory);
    EXPECT_EQ(read_error<WorkflowStepRunResult>(row.input, Form::kStream), row.from_file);
  }
}

TEST(WorkflowStepRunResultRecord, PrettyFormWritesEveryMember) {
  auto read = from_json_slice<WorkflowStepRunResult>(kMinimal);
  ASSERT_TRUE(read.has_value());
  // This form has no line feed after the closing brace, unlike the workflow file text. An empty
  // list stays on one line as [].
  EXPECT_EQ(pretty(*read),
            "{\n"
            "  \"stepIndex\": 1,\n"
            "  \"stepName\": \"Validate Recipe\",\n"
            "  \"status\": \"passed\",\n"
            "  \"startedAtMs\": 1760000000123,\n"
            "  \"finishedAtMs\": null,\n"
            "  \"durationMs\": 0,\n"
            "  \"message\": null,\n"
            "  \"detailLines\": []\n"
            "}");
}

}  // namespace
}  // namespace kestrum::records::testing
