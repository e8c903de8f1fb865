// The batch records: session and ledger round trips through the batch file forms, the
// members a legacy session may lack, status and array forms, the run item and summary
// readers, and the output-only records derived from a session.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "json/parse.hpp"
#include "json/text_reader.hpp"
#include "support/seeded_json_edits.hpp"
#include "support/record_forms.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"
#include "records/batch_statistics.hpp"

namespace kestrum::records::testing {
namespace {

using model::BatchAutoMeasurementSummary;
using model::BatchLedger;
using model::BatchRunItem;
using model::BatchSessionInfo;

// A session with two recorded runs and its ledger.
BatchLedger full_ledger() {
  BatchLedger ledger;
  ledger.session = full_session();
  // The two ids differ, so the ledger holds two distinct runs. Each result goes in twice, as a
  // short item in the session and whole in `runs`, and both lists keep the same order.
  for (std::string_view id : {kOperationId, std::string_view("1a2b3c4d-0000-4000-8000-00000000000f")}) {
    auto run = full_result(id);
    ledger.session.run_items.push_back(make_batch_run_item(run));
    ledger.runs.push_back(run);
  }
  // Has to follow the loop, because the session's counts and its measurement summary are derived
  // from the run items. The derived records further down expect the totals of both runs.
  update_batch_statistics(ledger.session);
  return ledger;
}

// Two members of one object in the other order: a line and the next, both whole members with
// their comma, at the same indentation.
std::string with_members_swapped(const std::string& text, std::mt19937& random) {
  // The text must end in a newline, as batch_file_text leaves it. Without one, `find` would give
  // npos, `end + 1` would wrap to 0 and the loop would start over without end.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // A line counts as a whole member if it starts with a quote, holds a `": "` and ends in a comma.
  // The last member of an object has no comma and is passed over, since moving it up would leave
  // the object without a comma between two members.
  auto member = [](const std::string& line) {
    const std::size_t key = line.find_first_not_of(' ');
    return key != std::string::npos && line[key] == '"' && line.back() == ',' && line.find(": ") != std::string::npos &&
           line.back() != '{' && line.back() != '[';
  };
  std::vector<std::size_t> pairs;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // Equal indentation on neighbouring lines keeps the swap within one object. `i` names the
    // upper line of the pair.
    if (member(lines[i]) && member(lines[i + 1]) &&
        lines[i].find_first_not_of(' ') == lines[i + 1].find_first_not_of(' ')) {
      pairs.push_back(i);
    }
  }
  // Also keeps the remainder below from dividing by zero.
  if (pairs.empty()) return text;
  const std::size_t i = pairs[random() % pairs.size()];
  std::swap(lines[i], lines[i + 1]);
  std::string swapped;
  // Every line gets its newline back, so the result meets the same precondition and can be passed
  // in again, as the ledger test does.
  for (const std::string& line : lines) swapped += line + "\n";
  return swapped;
}

// Whether an object of the text holds a key twice (the value tree would keep only one).
bool has_repeated_key(const json::Value& value) {
  // Goes down through arrays and objects, so a repeat at any depth is found. A scalar falls
  // through to the object check and answers false.
  if (value.is_array()) {
    for (const json::Value& element : value.as_array()) {
      if (has_repeated_key(element)) return true;
    }
  }
  if (!value.is_object()) return false;
  // The views point at the keys inside `value`, which outlives the set. Keys are gathered per
  // object, so the same name in two different objects is no repeat.
  std::set<std::string_view> keys;
  for (const auto& member : value.as_object()) {
    if (!keys.insert(member.key).second || has_repeated_key(member.value)) return true;
  }
  return false;
}

// Reads with TextReader because the tree from json::parse has already dropped one of two equal
// members. A text that can't be parsed answers false, so callers settle that question first.
bool text_has_repeated_key(std::string_view text) {
  json::SliceInput input(text);
  json::TextReader<json::SliceInput> reader(input);
  auto held = reader.parse_value(true);
  return held && has_repeated_key(*held);
}

// A ledger read straight from its text, in memory and from a file, answers as its parsed value
// reads: the same text reads or is refused, and reads as the same ledger. Seeded edits of a
// stored ledger with members met out of their written order, so that members are matched
// wherever they stand. A repeated member is refused by the text forms (the value tree keeps one
// of them) and is left out; where several faults meet, the two forms may name different ones.
TEST(BatchLedgerText, ReadsAsItsParsedValueReads) {
  const std::string base = batch_file_text(full_ledger(), kBatchLedgerCommitKind).value();
  // Each snippet is a complete member with its trailing comma, ready to stand in front of another
  // one. Some carry names the ledger already uses, so an edited text can end up with a repeated
  // key.
  const std::vector<std::string> members = {"\"runs\": [], ", "\"status\": \"active\", ",
                                            "\"operationId\": \"x\", ", "\"roiId\": \"r\", "};
  // A fixed seed makes mt19937 give the same sequence on each run, so a failing text comes up
  // again.
  std::mt19937 random(20261227);
  int parsed = 0;
  int read = 0;
  for (int round = 0; round < 400; ++round) {
    std::string text = with_members_swapped(with_members_swapped(base, random), random);
    // Every fourth round, 100 of the 400, keeps the text merely reordered, so part of the input is
    // still a sound ledger. The others get a seeded edit as well.
    if (round % 4 != 0) text = test_support::edit_json_text(text, random, members);
    const auto sliced = read_as<BatchLedger>(text, Form::kSlice);
    const auto streamed = read_as<BatchLedger>(text, Form::kStream);
    // The slice and stream forms are compared before the two `continue` lines, so they must agree
    // on malformed texts and repeated keys too.
    ASSERT_EQ(sliced.has_value(), streamed.has_value()) << text;
    if (sliced) EXPECT_EQ(*sliced, *streamed) << text;
    if (!json::parse(text)) continue;
    // Must come after the parse check, as text_has_repeated_key answers false for a text that
    // can't be read.
    if (text_has_repeated_key(text)) continue;
    ++parsed;
    const auto valued = read_as<BatchLedger>(text, Form::kBorrowed);
    // Compares whether both forms read, not their messages, and stops the test before a missing
    // result would be dereferenced below.
    ASSERT_EQ(valued.has_value(), sliced.has_value()) << (sliced ? std::string() : sliced.error().display()) << text;
    if (valued) {
      ++read;
      EXPECT_EQ(*valued, *sliced) << text;
    }
  }
  // Without these floors the test would pass even if nearly every text were dropped by the
  // `continue` lines or refused by both forms.
  EXPECT_GT(parsed, 40);
  EXPECT_GT(read, 40);
}

// ASSERT needs a function returning void and leaves just this helper, so after a failure the
// calling test goes on with its next record.
template <class T>
void expect_batch_file_round_trip(const T& record, std::string_view kind) {
  auto text = batch_file_text(record, kind);
  ASSERT_TRUE(text.has_value()) << text.error().message;
  EXPECT_EQ(text->back(), '\n');
  for (Form form : {Form::kStream, Form::kSlice}) {
    auto read = read_as<T>(*text, form);
    ASSERT_TRUE(read.has_value()) << form << ": " << read.error().display();
    EXPECT_EQ(*read, record) << form;
  }
}

TEST(BatchRecords, SessionAndLedgerRoundTripThroughTheFileForms) {
  auto ledger = full_ledger();
  // Makes sure the fixture has a measured average, so that the round trips cover optional numbers
  // that hold a value and not just nulls.
  ASSERT_TRUE(ledger.session.auto_measurement_summary.average_value.has_value());
  expect_batch_file_round_trip(ledger.session, kBatchSessionCommitKind);
  expect_batch_file_round_trip(ledger.session, kActiveBatchCommitKind);
  expect_batch_file_round_trip(ledger, kBatchLedgerCommitKind);
  EXPECT_TRUE(check_batch_ledger(kBatchesRoot, "/l", ledger).has_value());
}

TEST(BatchRecords, NewSessionIsWrittenWithEmptyStatistics) {
  model::RecipeDocument recipe;
  recipe.recipe_id = "recipe-42";
  recipe.revision = 3;
  // A name made up of blanks counts as no name, and the session falls back to "Unsaved Recipe".
  recipe.draft.name = "  \t ";
  recipe.draft.mode = model::RecipeMode::Inspection;
  auto session = new_batch_session(recipe, kFingerprint, "b_1", "/B/b_1", 77);
  EXPECT_EQ(session.recipe_name, "Unsaved Recipe");
  // Pins the member order and the exact form of a session without runs. `passRate` is written as
  // 0.0 while `okRate` and `ngRate` are null, and an absent `finishedAtMs` is written as null
  // rather than left out.
  EXPECT_EQ(
      to_json(session),
      R"({"schemaVersion":2,"batchId":"b_1","recipeId":"recipe-42","recipeRevision":3,"recipeName":"Unsaved Recipe","recipeMode":"inspection","configurationFingerprint":")" +
          std::string(kFingerprint) +
          R"(","startedAtMs":77,"finishedAtMs":null,"status":"active","outputFolder":"/B/b_1","exports":["batch_session.json","batch_summary.json","batch_summary.csv","batch_runs.csv","batch_tool_results.csv"],"totalCount":0,"passCount":0,"failCount":0,"warningCount":0,"errorCount":0,"passRate":0.0,"autoMeasurementSummary":{"runCount":0,"measuredCount":0,"okCount":0,"ngCount":0,"warningCount":0,"errorCount":0,"okRate":null,"ngRate":null,"averageValue":null,"minimumValue":null,"maximumValue":null,"unit":"","goodQualityCount":0,"fairQualityCount":0,"poorQualityCount":0,"invalidQualityCount":0},"runItems":[]})");
  BatchLedger ledger{1, session, {}};
  // `rfind` with position 0 can match nowhere but at the start, so this is a prefix check. The
  // ledger carries schema version 1 although the session inside it has 2.
  EXPECT_EQ(to_json(ledger).rfind(R"({"schemaVersion":1,"session":{)", 0), 0u);
  EXPECT_NE(to_json(ledger).find(R"("runs":[])"), std::string::npos);
}

// Leaves out the two rates and the average, minimum and maximum, which is 5 of the 16 members. The
// reader has to take those as absent.
constexpr std::string_view kEmptySummary =
    R"({"runCount":0,"measuredCount":0,"okCount":0,"ngCount":0,"warningCount":0,"errorCount":0,"unit":"","goodQualityCount":0,"fairQualityCount":0,"poorQualityCount":0,"invalidQualityCount":0})";

// `status` is pasted in as raw JSON, so callers pass the quotes themselves or a whole object. The
// text lacks recipeId, recipeRevision, configurationFingerprint and finishedAtMs, and gives
// `passRate` as the integer 0, which must read as a double.
std::string legacy_session(std::string_view status) {
  return R"({"schemaVersion":1,"batchId":"b","recipeName":"n","recipeMode":"draft","startedAtMs":1,"status":)" +
         std::string(status) +
         R"(,"outputFolder":"/B/b","exports":[],"totalCount":0,"passCount":0,"failCount":0,"warningCount":0,"errorCount":0,"passRate":0,"autoMeasurementSummary":)" +
         std::string(kEmptySummary) + R"(,"runItems":[]})";
}

TEST(BatchRecords, LegacySessionReadsWithDefaults) {
  auto read = read_as<BatchSessionInfo>(legacy_session(R"({"completed":null})"), Form::kStream);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(read->recipe_id, "");
  EXPECT_EQ(read->recipe_revision, 0u);
  EXPECT_EQ(read->configuration_fingerprint, "");
  EXPECT_FALSE(read->finished_at_ms.has_value());
  EXPECT_EQ(read->status, model::BatchSessionStatus::Completed);
  EXPECT_EQ(read->pass_rate, 0.0);
  // Writing the record back spells the defaults out, so a legacy session gains the members it
  // lacked.
  auto text = to_json(*read);
  EXPECT_NE(text.find(R"("recipeId":"","recipeRevision":0,)"), std::string::npos);
  EXPECT_NE(text.find(R"("finishedAtMs":null,)"), std::string::npos);

  // "Active" is refused for its capital letter alone, since status names match exactly.
  for (std::string_view status : {R"("Active")", R"("ended")"}) {
    auto refused = read_as<BatchSessionInfo>(legacy_session(status), Form::kStream);
    ASSERT_FALSE(refused.has_value());
    // 16 is the length of "unknown variant " with its trailing space.
    EXPECT_EQ(refused.error().message.substr(0, 16), "unknown variant ");
    EXPECT_NE(refused.error().message.find("expected `active` or `completed`"), std::string::npos)
        << refused.error().message;
  }
}

TEST(BatchRecords, SessionArrayFormDefaultsOnlyTheRecipeBinding) {
  auto session = full_session();
  json::Value value = to_value(session);
  json::Value array = json::Value::array();
  // Elements of an array are matched by place, so they are collected in the order of member_names
  // and not in whatever order the value object holds them.
  for (std::string_view name : member_names<BatchSessionInfo>()) array.as_array().push_back(*value.as_object().find(name));
  auto read = read_as<BatchSessionInfo>(to_json(array), Form::kStream);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(*read, session);

  // An array that ends at recipeId or recipeRevision takes their defaults and fails at
  // recipeName; one that ends at configurationFingerprint fails at startedAtMs.
  for (std::string_view cut : {R"([2,"b"])", R"([2,"b","r"])", R"([2,"b","r",4])"}) {
    // The length in the message is the place of the first member that has no default, not the
    // number of elements given. With recipeId at place 2 and recipeRevision at 3 filled in, all
    // three cuts stop at recipeName, place 4, whether they hold 2, 3 or 4 elements.
    EXPECT_EQ(read_as<BatchSessionInfo>(cut, Form::kStream).error().message,
              "invalid length 4, expected struct BatchSessionInfo with 20 elements")
        << cut;
  }
  // Six elements fill places 0 to 5, the fingerprint at 6 takes its default, and startedAtMs at 7
  // is the first one missed.
  EXPECT_EQ(read_as<BatchSessionInfo>(R"([2,"b","r",4,"n","draft"])", Form::kStream).error().message,
            "invalid length 7, expected struct BatchSessionInfo with 20 elements");
}

TEST(BatchRecords, RunItemReader) {
  auto item = make_batch_run_item(full_result());
  json::Value value = to_value(item);
  json::Value array = json::Value::array();
  for (std::string_view name : member_names<BatchRunItem>()) array.as_array().push_back(*value.as_object().find(name));
  auto read = read_as<BatchRunItem>(to_json(array), Form::kStream);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(*read, item);
  // The last member has no default in the array form, so dropping one of the 23 elements is
  // refused.
  array.as_array().pop_back();
  EXPECT_EQ(read_as<BatchRunItem>(to_json(array), Form::kStream).error().message,
            "invalid length 22, expected struct BatchRunItem with 23 elements");

  // Plain texts take any text; a missing operationId and value read as "" and none.
  auto object = value;
  object.as_object().find("firstMeasurementStatus")->as_string() = "anything at all";
  auto plain = read_as<BatchRunItem>(to_json(object), Form::kStream);
  ASSERT_TRUE(plain.has_value()) << plain.error().display();
  EXPECT_EQ(plain->first_measurement_status, "anything at all");

  // JSON has no infinity, so the writer puts null and the reader gives back an empty value. A
  // number that isn't finite therefore doesn't survive a round trip.
  item.first_measurement_value = std::numeric_limits<double>::infinity();
  auto written = to_json(item);
  EXPECT_NE(written.find(R"("firstMeasurementValue":null)"), std::string::npos);
  auto back = read_as<BatchRunItem>(written, Form::kStream);
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->first_measurement_value.has_value());
}

TEST(BatchRecords, AutoMeasurementSummaryReader) {
  auto read = read_as<BatchAutoMeasurementSummary>(kEmptySummary, Form::kStream);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  // The members missing from the text must equal those of a default summary, that is, hold no
  // value.
  EXPECT_EQ(*read, BatchAutoMeasurementSummary{});
  EXPECT_NE(to_json(*read).find(R"("okRate":null)"), std::string::npos);

  std::string without_unit(kEmptySummary);
  // `"unit":"",` is 10 characters long, so the erase takes the comma along and the rest stays
  // valid JSON. An empty unit is accepted, a missing one is not.
  without_unit.erase(without_unit.find(R"("unit":"",)"), 10);
  EXPECT_EQ(read_as<BatchAutoMeasurementSummary>(without_unit, Form::kStream).error().message,
            "missing field `unit`");

  // The same summary by place: six counts, five nulls for the rates and values, the unit, then
  // four quality counts.
  constexpr std::string_view kSixteen = R"([0,0,0,0,0,0,null,null,null,null,null,"",0,0,0,0])";
  auto sixteen = read_as<BatchAutoMeasurementSummary>(kSixteen, Form::kStream);
  ASSERT_TRUE(sixteen.has_value()) << sixteen.error().display();
  EXPECT_EQ(*sixteen, *read);
  EXPECT_EQ(read_as<BatchAutoMeasurementSummary>(R"([0,0,0,0,0,0,null,null,null,null,null,"",0,0,0])",
                                                 Form::kStream)
                .error()
                .message,
            "invalid length 15, expected struct BatchAutoMeasurementSummary with 16 elements");
}

TEST(BatchRecords, DerivedRecords) {
  auto session = full_ledger().session;
  auto summary = make_batch_session_summary(session);
  // Both runs of the ledger count as failed, hence a total of 2 and a pass rate of 0.0. Exports,
  // run items and the measurement summary aren't carried over.
  EXPECT_EQ(
      to_json(summary),
      R"({"batchId":"1760000000000_Line_A_3fa2c1","recipeId":"recipe-42","recipeRevision":7,"recipeName":"Line A","recipeMode":"mixed","startedAtMs":1760000000000,"finishedAtMs":1760000009999,"status":"completed","outputFolder":"/home/op/Pictures/KESTRUM Studio/Batches/1760000000000_Line_A_3fa2c1","totalCount":2,"passCount":0,"failCount":2,"warningCount":0,"errorCount":0,"passRate":0.0})");

  auto document = make_batch_summary_document(session);
  auto text = batch_file_text(document, kBatchSummaryCommitKind);
  ASSERT_TRUE(text.has_value());
  // The search includes both quotes, so a longer key that merely contains one of these names
  // doesn't match.
  for (std::string_view absent : {"recipeId", "exports", "runItems", "configurationFingerprint"}) {
    EXPECT_EQ(text->find("\"" + std::string(absent) + "\""), std::string::npos) << absent;
  }
  // Checks the pretty form too: the key stands at two spaces, its members at four, and it is
  // written as `autoMeasurement`, not `autoMeasurementSummary` as in the session.
  EXPECT_NE(text->find("  \"autoMeasurement\": {\n    \"runCount\": 2,\n"), std::string::npos) << *text;

  model::BatchWorkspaceSnapshot empty;
  EXPECT_EQ(to_json(empty), R"({"activeBatch":null,"lastBatch":null,"recentBatches":[]})");
  model::BatchWorkspaceSnapshot active{session, std::nullopt, {summary}};
  // The active batch is written as a full session, which starts with schemaVersion, whereas a
  // summary starts with batchId.
  EXPECT_EQ(to_json(active).rfind(R"({"activeBatch":{"schemaVersion":2,)", 0), 0u);
}

}  // namespace
}  // namespace kestrum::records::testing
