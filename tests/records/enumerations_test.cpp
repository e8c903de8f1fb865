// Enumerations in every form: exact matching, the string and one-key object forms, the
// refusal order and messages of the text and value forms, the variant list rule, writing
// and display names.
#include <gtest/gtest.h>

#include <string>

#include "support/record_forms.hpp"
#include "records/describe.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::records {
namespace {

using model::RecipeMode;
using testing::read_text_forms;
using testing::read_value_forms;

// An empty message means that the form accepts the text and yields mode. Values and text have
// separate messages because they can refuse the same input for different reasons.
struct EnumRow {
  std::string text;
  std::string value_message;  // empty: reads `mode`
  std::string text_message;   // empty: reads `mode`
  // The slice and file readers can stop one column apart, so each has its own expectation. For
  // accepted rows these stay 0 and are not compared.
  std::uint64_t slice_column = 0;
  std::uint64_t file_column = 0;
  RecipeMode mode = RecipeMode::Draft;
};

constexpr const char* kModes = "one of `draft`, `inspection`, `measurement`, `mixed`";

TEST(RecipeModeReaders, EveryFormFollowsTheTable) {
  const std::string unknown_mixed = std::string("unknown variant `Mixed`, expected ") + kModes;
  const std::string unknown_blank = std::string("unknown variant ` mixed`, expected ") + kModes;
  const std::string unknown_bogus = std::string("unknown variant `bogus`, expected ") + kModes;
  const EnumRow rows[] = {
      {R"("mixed")", "", "", 0, 0, RecipeMode::Mixed},
      {R"("dr\u0061ft")", "", "", 0, 0, RecipeMode::Draft},
      {R"({"inspection": null})", "", "", 0, 0, RecipeMode::Inspection},
      {R"( { "inspection" : null } )", "", "", 0, 0, RecipeMode::Inspection},
      {R"("Mixed")", unknown_mixed, unknown_mixed, 7, 7},
      {R"(" mixed")", unknown_blank, unknown_blank, 8, 8},
      {R"({"bogus": 3})", unknown_bogus, unknown_bogus, 8, 8},
      {R"({"inspection": {}})", "invalid type: map, expected unit",
       "invalid type: map, expected unit", 15, 16},
      {R"({"inspection": 1})", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit", 16, 17},
      {"{}", "invalid value: map, expected map with a single key", "expected value", 2, 2},
      {R"({"draft": null, "mixed": null})",
       "invalid value: map, expected map with a single key", "expected value", 14, 15},
      {"null", "invalid type: null, expected string or map", "expected value", 1, 1},
      {"1", "invalid type: integer `1`, expected string or map", "expected value", 1, 1},
      {"[]", "invalid type: sequence, expected string or map", "expected value", 1, 1},
  };
  // For an object with no key or with two, the value readers can count the members and say that a
  // single key was expected. The text readers report "expected value" where they stop: with two
  // keys that is column 14, the end of the first null, for a slice and column 15, the comma, for a
  // file.
  for (const EnumRow& row : rows) {
    auto values = read_value_forms<RecipeMode>(row.text);
    auto texts = read_text_forms<RecipeMode>(row.text);
    if (row.value_message.empty()) {
      ASSERT_TRUE(values.borrowed) << row.text << ": " << values.borrowed.error().display();
      EXPECT_EQ(*values.borrowed, row.mode);
      ASSERT_TRUE(values.owned);
      EXPECT_EQ(*values.owned, row.mode);
    } else {
      // Whole errors are compared, which also checks that the value forms report no line or
      // column.
      EXPECT_EQ(values.borrowed.error(), json::ReadError{row.value_message}) << row.text;
      EXPECT_EQ(values.owned.error(), json::ReadError{row.value_message}) << row.text;
    }
    if (row.text_message.empty()) {
      ASSERT_TRUE(texts.slice) << row.text << ": " << texts.slice.error().display();
      EXPECT_EQ(*texts.slice, row.mode);
      ASSERT_TRUE(texts.file);
      EXPECT_EQ(*texts.file, row.mode);
    } else {
      EXPECT_EQ(texts.slice.error(), (json::ReadError{row.text_message, 1, row.slice_column}))
          << row.text;
      EXPECT_EQ(texts.file.error(), (json::ReadError{row.text_message, 1, row.file_column}))
          << row.text;
    }
  }
}

// The rows cut or spoil the one-key object at successive points: after the brace, in the key, at
// the colon, within the null and before the closing brace. The last shows that a complete pair is
// not enough without its brace. Only messages are compared here, not positions.
TEST(EnumerationTextReaders, ObjectFormRefusals) {
  struct Row {
    const char* text;
    const char* message;
  } rows[] = {
      {"{", "EOF while parsing an object"},
      {"{1: null}", "key must be a string"},
      {R"({"draft" null})", "expected `:`"},
      {R"({"draft")", "EOF while parsing an object"},
      {R"({"draft":)", "EOF while parsing a value"},
      {R"({"draft": })", "expected value"},
      {R"({"draft": nul})", "expected ident"},
      {R"({"draft": null)", "EOF while parsing an object"},
      {R"({"dra)", "EOF while parsing a string"},
      {"", "EOF while parsing a value"},
  };
  for (const auto& row : rows) {
    auto texts = read_text_forms<RecipeMode>(row.text);
    ASSERT_FALSE(texts.slice) << row.text;
    EXPECT_EQ(texts.slice.error().message, row.message) << row.text;
    ASSERT_FALSE(texts.file) << row.text;
    EXPECT_EQ(texts.file.error().message, row.message) << row.text;
  }
}

// The object form counts as a level of nesting like any other object, so deeply nested input can
// be refused in one form and accepted in the other.
TEST(EnumerationTextReaders, ObjectFormTakesANestingLevel) {
  // With 127 levels already open, the one-key object would be the 128th; a string needs none.
  auto read_at_depth = [](std::string_view text) {
    // Each call builds a new reader, so the levels opened for one text do not carry over to the
    // next.
    json::SliceInput input(text);
    json::TextReader<json::SliceInput> reader(input);
    // These levels are claimed without consuming input, which is why the refusal below is at
    // column 1, the object's opening brace.
    for (int i = 0; i < 127; ++i) EXPECT_TRUE(reader.enter());
    RecipeMode mode{};
    auto r = read_text(reader, mode);
    return r ? std::string("ok") : r.error().display();
  };
  EXPECT_EQ(read_at_depth(R"({"draft": null})"), "recursion limit exceeded at line 1 column 1");
  EXPECT_EQ(read_at_depth(R"("draft")"), "ok");
}

// Two variants are joined by "or", and three or more are listed after "one of" with commas. The
// empty string gets no special case and is reported as an unknown variant with nothing between the
// backquotes.
TEST(EnumerationMatching, VariantListRule) {
  EXPECT_EQ(enum_from_str<model::AutoMeasurementExportFormat>("xml").error().message,
            "unknown variant `xml`, expected `json` or `csv`");
  EXPECT_EQ(enum_from_str<model::ReferenceInspectionDecision>("OK").error().message,
            "unknown variant `OK`, expected one of `ok`, `ng`, `failed`");
  EXPECT_EQ(enum_from_str<model::ReferenceInspectionDecision>("").error().message,
            "unknown variant ``, expected one of `ok`, `ng`, `failed`");
  EXPECT_EQ(enum_from_str<model::WorkflowStepStatus>("done").error().message,
            "unknown variant `done`, expected one of `not-started`, `running`, `passed`, "
            "`failed`, `warning`, `error`, `skipped`");
  // The separator belongs to the text and differs between enumerations: this one uses an
  // underscore, while others use hyphens. Neither is accepted in place of the other.
  EXPECT_EQ(enum_from_str<model::HistoricalResultKind>("auto-measurement").error().message,
            "unknown variant `auto-measurement`, expected one of `workflow`, `inspection`, "
            "`measurement`, `auto_measurement`, `job`");
  EXPECT_EQ(*enum_from_str<model::HistoricalResultKind>("auto_measurement"),
            model::HistoricalResultKind::AutoMeasurement);
  EXPECT_EQ(*enum_from_str<model::WorkflowOperationPhase>("committed-awaiting-caller-ack"),
            model::WorkflowOperationPhase::CommittedAwaitingCallerAck);
  // Leaving the separator out is refused as well.
  EXPECT_EQ(enum_from_str<model::AutoMeasurementEvaluationMode>("measureonly").error().message,
            "unknown variant `measureonly`, expected `measure-only` or `tolerance-check`");
  EXPECT_EQ(*from_json_slice<model::ReferenceInspectionDecision>(R"("n\u0067")"),
            model::ReferenceInspectionDecision::Ng);
}

// A single enumeration is just a string, so the compact and pretty forms are identical. The value
// form holds the same text and writes it out alike.
TEST(EnumerationWriters, EveryFormWritesTheText) {
  EXPECT_EQ(to_json(model::AutoMeasurementToleranceMode::MinMax), "\"min-max\"");
  EXPECT_EQ(*to_json_pretty(model::AutoMeasurementToleranceMode::MinMax), "\"min-max\"");
  EXPECT_EQ(to_value(model::AutoMeasurementToleranceMode::MinMax), json::Value("min-max"));
  EXPECT_EQ(json::to_compact_text(to_value(model::AutoMeasurementToleranceMode::MinMax)),
            "\"min-max\"");
  std::vector<model::WorkflowStepType> steps{model::WorkflowStepType::Capture,
                                             model::WorkflowStepType::Report};
  // Lists use the same text for each element, and an empty list writes [].
  EXPECT_EQ(to_json(steps), R"(["capture","report"])");
  EXPECT_EQ(to_json(std::vector<model::WorkflowStepType>{}), "[]");
}

// These names are separate from the JSON texts: auto_measurement shows as AutoMeasurement and
// not-started as NotStarted. They are not meant to be read back, since the JSON readers match the
// texts exactly.
TEST(EnumerationDisplayNames, CapitalisedWordsWithoutSeparators) {
  EXPECT_EQ(display_name(model::AutoMeasurementResultStatus::NotRun), "NotRun");
  EXPECT_EQ(display_name(model::AutoMeasurementEdgePolarity::DarkToLight), "DarkToLight");
  EXPECT_EQ(display_name(model::ReferenceInspectionDecision::Ok), "Ok");
  EXPECT_EQ(display_name(model::HistoricalResultKind::AutoMeasurement), "AutoMeasurement");
  EXPECT_EQ(display_name(model::WorkflowStepStatus::NotStarted), "NotStarted");
}

// Every enumeration reads back what it writes, and its declared order matches its texts.
template <TextEnum E>
void expect_round_trip() {
  // Casting the index to the enumeration relies on its values running from 0 to the count minus
  // one without gaps. An enumerator with an explicit value outside that range would not be tested
  // here.
  for (std::size_t i = 0; i < enum_count<E>(); ++i) {
    auto value = static_cast<E>(i);
    // The name is added to the failure text because the same lines run for many enumerations and
    // would otherwise not tell them apart.
    EXPECT_EQ(*from_json_slice<E>(to_json(value)), value) << EnumTexts<E>::name;
    EXPECT_EQ(*from_owned_value<E>(to_value(value)), value) << EnumTexts<E>::name;
  }
}

// The list is kept by hand, so a new enumeration is covered only once it has a line here. The
// order of the calls does not matter, as they share no state.
TEST(EnumerationWriters, EveryEnumerationReadsBackWhatItWrites) {
  expect_round_trip<model::AutoMeasurementResultStatus>();
  expect_round_trip<model::AutoMeasurementQualityLevel>();
  expect_round_trip<model::AutoMeasurementDiagnosticStatus>();
  expect_round_trip<model::AutoMeasurementConfidenceLevel>();
  expect_round_trip<model::AutoMeasurementToolType>();
  expect_round_trip<model::AutoMeasurementSearchRoiType>();
  expect_round_trip<model::AutoMeasurementDirection>();
  expect_round_trip<model::AutoMeasurementEdgePolarity>();
  expect_round_trip<model::AutoMeasurementSearchAreaMode>();
  expect_round_trip<model::AutoMeasurementEvaluationMode>();
  expect_round_trip<model::AutoMeasurementToleranceMode>();
  expect_round_trip<model::AutoMeasurementExportFormat>();
  expect_round_trip<model::CalibrationQualityLevel>();
  expect_round_trip<model::ReferenceInspectionDecision>();
  expect_round_trip<model::RoiEvaluationMode>();
  expect_round_trip<model::RecipeMode>();
  expect_round_trip<model::ProjectMode>();
  expect_round_trip<model::RecipeAutomationRole>();
  expect_round_trip<model::RecipeValidationSeverity>();
  expect_round_trip<model::RecipeValidationCategory>();
  expect_round_trip<model::RecipeExecutionPreviewSeverity>();
  expect_round_trip<model::SetupReadinessStatus>();
  expect_round_trip<model::WorkflowStepType>();
  expect_round_trip<model::WorkflowRunStatus>();
  expect_round_trip<model::WorkflowStepStatus>();
  expect_round_trip<model::WorkflowNodeStatus>();
  expect_round_trip<model::WorkflowOperationPhase>();
  expect_round_trip<model::BatchSessionStatus>();
  expect_round_trip<model::FrameSourceKind>();
  expect_round_trip<model::CameraControlScope>();
  expect_round_trip<model::CameraControlValueKind>();
  expect_round_trip<model::CameraLifecycle>();
  expect_round_trip<model::HistoricalResultKind>();
}

}  // namespace
}  // namespace kestrum::records
