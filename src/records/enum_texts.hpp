// The text of every enumeration variant, in declaration order, with the matching rule and
// the unknown-variant message. Display names ("not-run" -> "NotRun") come from the same
// table. The JSON readers and writers of enumerations live in records/describe.hpp.
//
// Usage:
//   records::enum_text(model::RecipeMode::Mixed)          // "mixed"
//   records::enum_from_str<model::RecipeMode>("draft")    // expected<RecipeMode, ReadError>
//   records::display_name(model::AutoMeasurementResultStatus::NotRun)   // "NotRun"
// A new enumeration gets a specialization of EnumTexts below (name and texts).
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/read_error.hpp"
#include "model/enumerations.hpp"

namespace kestrum::records {

// Turns enumerators into texts and texts into enumerators through one table per enumeration,
// indexed by the enumerator's numeric value. Writing a text is a plain index, reading one is a
// linear search whose index is cast back, and display names are a second array derived from the
// same table. All of it relies on enumerators that count up from 0 without gaps, in the order of
// the texts. The primary template stays undefined, so an enumeration without a table is rejected
// at compile time.
template <class E>
struct EnumTexts;

// Naming a member of the undefined primary template makes the requirement false instead of raising
// a hard error. A specialization must therefore be declared before the concept is first checked
// for its enumeration.
template <class E>
concept TextEnum = std::is_enum_v<E> && requires {
  EnumTexts<E>::name;
  EnumTexts<E>::texts;
};

// Counts the texts, not the enumerators: an enumerator added without a text is not included, and
// its value would index past the table.
template <TextEnum E>
constexpr std::size_t enum_count() {
  return EnumTexts<E>::texts.size();
}

// The value must be a declared enumerator, as the index is not range-checked. The view returned
// points at a string literal and stays valid for the whole run.
template <TextEnum E>
constexpr std::string_view enum_text(E value) {
  return EnumTexts<E>::texts[static_cast<std::size_t>(value)];
}

// Exact match of length and bytes; anything else is the unknown-variant error.
template <TextEnum E>
std::expected<E, json::ReadError> enum_from_str(std::string_view text) {
  const auto& texts = EnumTexts<E>::texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The comparison is case-sensitive, so "Draft" does not match "draft".
    if (texts[i].size() == text.size() && texts[i] == text) {
      // For RecipeMode, "measurement" is found at i = 2 and becomes the enumerator with the value
      // 2.
      return static_cast<E>(i);
    }
  }
  // Empty text ends here too, since no table below holds an empty entry.
  return std::unexpected(json::unknown_variant(text, texts));
}

// Every word capitalised, separators removed.
std::string display_name_of(std::string_view text);

template <TextEnum E>
std::string_view display_name(E value) {
  // Built on the first call for each enumeration, with the thread-safe initialization of a local
  // static, then kept. Returned views point into this array, so callers need not copy them while
  // the program runs.
  static const auto kNames = [] {
    std::array<std::string, enum_count<E>()> names;
    for (std::size_t i = 0; i < names.size(); ++i) {
      names[i] = display_name_of(EnumTexts<E>::texts[i]);
    }
    return names;
  }();
  return kNames[static_cast<std::size_t>(value)];
}

// The array's length and element type are deduced from the arguments. The sv suffix is needed:
// bare literals would deduce const char*, which has no size() for the search above. The macro is
// undefined after the last table, so new ones go before that point.
#define KESTRUM_ENUM_TEXTS(Enum, ...)                                         \
  template <>                                                                 \
  struct EnumTexts<model::Enum> {                                             \
    static constexpr std::string_view name = #Enum;                           \
    static constexpr std::array texts = {__VA_ARGS__};                        \
  }

using namespace std::string_view_literals;

KESTRUM_ENUM_TEXTS(AutoMeasurementResultStatus, "not-run"sv, "not-supported"sv, "measured"sv,
                   "ok"sv, "ng"sv, "warning"sv, "error"sv, "not-evaluated"sv);
KESTRUM_ENUM_TEXTS(AutoMeasurementQualityLevel, "good"sv, "fair"sv, "poor"sv, "invalid"sv);
// The same word can have different indexes: "good" is 0 in the quality levels above but 1 here.
// Values must be converted between enumerations by text or by an explicit mapping, not by a cast.
KESTRUM_ENUM_TEXTS(AutoMeasurementDiagnosticStatus, "not-evaluated"sv, "good"sv, "warning"sv,
                   "poor"sv);
KESTRUM_ENUM_TEXTS(AutoMeasurementConfidenceLevel, "unknown"sv, "good"sv, "check"sv, "poor"sv);
KESTRUM_ENUM_TEXTS(AutoMeasurementToolType, "edge-distance"sv, "width"sv, "height"sv, "gap"sv,
                   "circle-diameter"sv, "edge-angle"sv, "rectangle-width-height"sv);
// Not a prefix of the tool types: "edge-angle" is 2 here and 5 there, and "circle" stands beside
// "circle-diameter" there.
KESTRUM_ENUM_TEXTS(AutoMeasurementSearchRoiType, "edge-distance"sv, "circle"sv, "edge-angle"sv,
                   "rectangle-width-height"sv);
KESTRUM_ENUM_TEXTS(AutoMeasurementDirection, "horizontal"sv, "vertical"sv, "any"sv);
KESTRUM_ENUM_TEXTS(AutoMeasurementEdgePolarity, "any"sv, "dark-to-light"sv, "light-to-dark"sv);
KESTRUM_ENUM_TEXTS(AutoMeasurementSearchAreaMode, "search-roi"sv, "full-frame"sv);
KESTRUM_ENUM_TEXTS(AutoMeasurementEvaluationMode, "measure-only"sv, "tolerance-check"sv);
KESTRUM_ENUM_TEXTS(AutoMeasurementToleranceMode, "target-plus-minus"sv, "min-max"sv);
KESTRUM_ENUM_TEXTS(AutoMeasurementExportFormat, "json"sv, "csv"sv);
KESTRUM_ENUM_TEXTS(CalibrationQualityLevel, "unknown"sv, "good"sv, "check"sv, "poor"sv);
KESTRUM_ENUM_TEXTS(ReferenceInspectionDecision, "ok"sv, "ng"sv, "failed"sv);
KESTRUM_ENUM_TEXTS(RoiEvaluationMode, "synthetic-difference"sv, "brightness-range"sv);
KESTRUM_ENUM_TEXTS(RecipeMode, "draft"sv, "inspection"sv, "measurement"sv, "mixed"sv);
// Shares three texts with RecipeMode, each one place earlier: "inspection" is 0 here and 1 there.
// "basic" has no counterpart in RecipeMode, nor "draft" in this one.
KESTRUM_ENUM_TEXTS(ProjectMode, "inspection"sv, "measurement"sv, "mixed"sv, "basic"sv);
KESTRUM_ENUM_TEXTS(RecipeAutomationRole, "empty"sv, "inspection-automation"sv,
                   "auto-measurement-automation"sv, "mixed-automation"sv,
                   "manual-measurement-legacy"sv);
KESTRUM_ENUM_TEXTS(RecipeValidationSeverity, "passed"sv, "warning"sv, "failed"sv);
KESTRUM_ENUM_TEXTS(RecipeValidationCategory, "general"sv, "capture"sv, "inspection"sv,
                   "measurement"sv, "calibration"sv, "report"sv);
KESTRUM_ENUM_TEXTS(RecipeExecutionPreviewSeverity, "ready"sv, "warning"sv, "blocked"sv);
KESTRUM_ENUM_TEXTS(SetupReadinessStatus, "ready"sv, "needs-setup"sv, "cannot-run"sv);
KESTRUM_ENUM_TEXTS(WorkflowStepType, "capture"sv, "inspect"sv, "measure"sv, "report"sv);
KESTRUM_ENUM_TEXTS(WorkflowRunStatus, "not-started"sv, "running"sv, "passed"sv, "failed"sv,
                   "warning"sv, "error"sv, "skipped"sv);
KESTRUM_ENUM_TEXTS(WorkflowStepStatus, "not-started"sv, "running"sv, "passed"sv, "failed"sv,
                   "warning"sv, "error"sv, "skipped"sv);
KESTRUM_ENUM_TEXTS(WorkflowNodeStatus, "ready"sv, "warning"sv, "error"sv, "not-configured"sv,
                   "disabled"sv, "preview"sv);
KESTRUM_ENUM_TEXTS(WorkflowOperationPhase, "reserved"sv, "started"sv, "commit-pending"sv,
                   "committed-awaiting-caller-ack"sv, "reconciled"sv);
KESTRUM_ENUM_TEXTS(BatchSessionStatus, "active"sv, "completed"sv);
KESTRUM_ENUM_TEXTS(FrameSourceKind, "synthetic"sv, "native-camera"sv);
KESTRUM_ENUM_TEXTS(CameraControlScope, "hardware"sv, "software"sv);
KESTRUM_ENUM_TEXTS(CameraControlValueKind, "integer"sv, "float"sv, "boolean"sv, "enumeration"sv);
KESTRUM_ENUM_TEXTS(CameraLifecycle, "idle"sv, "starting"sv, "running"sv, "stopping"sv, "error"sv);
// "auto_measurement" is the one text in these tables with an underscore; "auto-measurement" would
// be refused on reading, though both spellings give the same display name.
KESTRUM_ENUM_TEXTS(HistoricalResultKind, "workflow"sv, "inspection"sv, "measurement"sv,
                   "auto_measurement"sv, "job"sv);

#undef KESTRUM_ENUM_TEXTS

}  // namespace kestrum::records
