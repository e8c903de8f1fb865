// The requests read from command arguments: the run request with its optional recoverOnly,
// the two operation requests and the batch start request, as objects and as arrays.
#include <gtest/gtest.h>

#include <string>

#include "records/inspection/sample_documents.hpp"
#include "json/parse.hpp"
#include "records/workflow_requests.hpp"

namespace kestrum::records::testing {
namespace {

// Parses JSON text to a value and reads a request record from it, the path that each test below
// takes for both object and array input. Text that does not parse is recorded as a test failure
// and handed back as an error, while a refusal by the record reader comes back for the caller to
// compare. The recipe inside the requests is the sample recipe's own JSON, so a record that was
// read can be checked against the sample.
template <class T>
std::expected<T, ReadError> read_argument(std::string_view text) {
  auto value = json::parse(text);
  // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
  // that returns one; the next line does the early return instead.
  EXPECT_TRUE(value.has_value()) << text;
  if (!value) return std::unexpected(value.error());
  return from_borrowed_value<T>(*value);
}

// The text is made on the first call and kept for the rest of the run, so the returned reference
// stays valid while tests splice it into their inputs.
const std::string& recipe_text() {
  static const std::string kText = to_json(sample_recipe());
  return kText;
}

TEST(WorkflowRunRequestRecord, ObjectAndArrayForms) {
  const std::string& recipe = recipe_text();
  auto object = read_argument<model::WorkflowRunRequest>(R"({"recipe":)" + recipe + R"(,"operationId":"ID"})");
  ASSERT_TRUE(object.has_value()) << object.error().message;
  EXPECT_EQ(object->operation_id, "ID");
  EXPECT_EQ(object->recipe, sample_recipe());
  EXPECT_FALSE(object->recover_only);

  // The array order is operationId, recipe, recoverOnly, whatever order an object uses. Two values
  // are enough: recoverOnly falls back to false, which makes the pair equal to the object form.
  auto pair = read_argument<model::WorkflowRunRequest>(R"(["ID",)" + recipe + "]");
  ASSERT_TRUE(pair.has_value()) << pair.error().message;
  EXPECT_EQ(*pair, *object);
  auto triple = read_argument<model::WorkflowRunRequest>(R"(["ID",)" + recipe + ",true]");
  ASSERT_TRUE(triple.has_value()) << triple.error().message;
  EXPECT_TRUE(triple->recover_only);

  struct Row {
    std::string_view rule;
    std::string input;
    std::string_view message;
  };
  // A single value is refused with the full count of 3, although 2 are accepted, and a fourth
  // value gets a different message. With only recoverOnly given, operationId is reported and
  // recipe is not, as reading stops at one missing field.
  const Row rows[] = {
      {"both required members missing: operationId is named", R"({"recoverOnly":true})",
       "missing field `operationId`"},
      {"recoverOnly must be a boolean", R"({"operationId":"ID","recipe":)" + recipe + R"(,"recoverOnly":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {"one value", R"(["ID"])", "invalid length 1, expected struct WorkflowRunRequest with 3 elements"},
      {"four values", R"(["ID",)" + recipe + ",true,1]", "invalid length 4, expected fewer elements in array"},
      {"not an object", R"("ID")", "invalid type: string \"ID\", expected struct WorkflowRunRequest"},
  };
  for (const auto& row : rows) {
    auto read = read_argument<model::WorkflowRunRequest>(row.input);
    ASSERT_FALSE(read.has_value()) << row.rule;
    EXPECT_EQ(read.error().message, row.message) << row.rule;
  }
}

TEST(WorkflowOperationRequestRecords, AcknowledgementAndReconciliation) {
  const std::string& recipe = recipe_text();
  // The id is taken as plain text with no check of its format, and the unknown member "extra" is
  // skipped.
  auto ack = read_argument<model::WorkflowOperationAcknowledgementRequest>(
      R"({"operationId":"not a uuid","recipe":)" + recipe + R"(,"extra":1})");
  ASSERT_TRUE(ack.has_value()) << ack.error().message;
  EXPECT_EQ(ack->operation_id, "not a uuid");
  auto reconcile = read_argument<model::WorkflowOperationReconciliationRequest>(R"(["x",)" + recipe + "]");
  ASSERT_TRUE(reconcile.has_value()) << reconcile.error().message;
  // Both members are required here, so one value is too short, unlike the run request with its
  // optional third value.
  EXPECT_EQ(read_argument<model::WorkflowOperationReconciliationRequest>(R"(["x"])").error().message,
            "invalid length 1, expected struct WorkflowOperationReconciliationRequest with 2 elements");
  EXPECT_EQ(read_argument<model::WorkflowOperationAcknowledgementRequest>(R"({"operationId":"x"})").error().message,
            "missing field `recipe`");
}

TEST(BatchStartRequestRecord, ObjectOrOneElementArray) {
  const std::string& recipe = recipe_text();
  auto object = read_argument<model::BatchStartRequest>(R"({"recipe":)" + recipe + "}");
  ASSERT_TRUE(object.has_value()) << object.error().message;
  // The array form wraps the recipe in a list of one; the recipe itself stays an object.
  auto array = read_argument<model::BatchStartRequest>("[" + recipe + "]");
  ASSERT_TRUE(array.has_value()) << array.error().message;
  EXPECT_EQ(*array, *object);
  // Too few values names the record and its count, in the singular for 1. Too many gives the
  // general message without the record's name.
  EXPECT_EQ(read_argument<model::BatchStartRequest>("[]").error().message,
            "invalid length 0, expected struct BatchStartRequest with 1 element");
  EXPECT_EQ(read_argument<model::BatchStartRequest>("[" + recipe + "," + recipe + "]").error().message,
            "invalid length 2, expected fewer elements in array");
}

}  // namespace
}  // namespace kestrum::records::testing
