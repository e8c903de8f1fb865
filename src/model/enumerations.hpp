// Every enumeration of the system's records, in declaration order: the order is part of the
// stored and answered formats (it is the order of the texts in the unknown-variant message).
// Values carry no data; their texts and display names live in records/enum_texts.hpp.
#pragma once

#include <cstdint>

namespace kestrum::model {

// ---- Automatic measurement: results, quality and diagnostics -----------------------------

enum class AutoMeasurementResultStatus : std::uint8_t {
  NotRun,
  NotSupported,
  Measured,
  Ok,
  Ng,
  Warning,
  Error,
  NotEvaluated,
};

enum class AutoMeasurementQualityLevel : std::uint8_t { Good, Fair, Poor, Invalid };

enum class AutoMeasurementDiagnosticStatus : std::uint8_t { NotEvaluated, Good, Warning, Poor };

enum class AutoMeasurementConfidenceLevel : std::uint8_t { Unknown, Good, Check, Poor };

// ---- Automatic measurement: tool configuration ------------------------------------------

enum class AutoMeasurementToolType : std::uint8_t {
  EdgeDistance,
  Width,
  Height,
  Gap,
  CircleDiameter,
  EdgeAngle,
  RectangleWidthHeight,
};

enum class AutoMeasurementSearchRoiType : std::uint8_t {
  EdgeDistance,
  Circle,
  EdgeAngle,
  RectangleWidthHeight,
};

enum class AutoMeasurementDirection : std::uint8_t { Horizontal, Vertical, Any };

enum class AutoMeasurementEdgePolarity : std::uint8_t { Any, DarkToLight, LightToDark };

enum class AutoMeasurementSearchAreaMode : std::uint8_t { SearchRoi, FullFrame };

enum class AutoMeasurementEvaluationMode : std::uint8_t { MeasureOnly, ToleranceCheck };

enum class AutoMeasurementToleranceMode : std::uint8_t { TargetPlusMinus, MinMax };

enum class AutoMeasurementExportFormat : std::uint8_t { Json, Csv };

// ---- Manual measurement -----------------------------------------------------------------

enum class CalibrationQualityLevel : std::uint8_t { Unknown, Good, Check, Poor };

// ---- Reference inspection and ROI evaluation --------------------------------------------

enum class ReferenceInspectionDecision : std::uint8_t { Ok, Ng, Failed };

enum class RoiEvaluationMode : std::uint8_t { SyntheticDifference, BrightnessRange };

// ---- Recipes and projects ---------------------------------------------------------------

enum class RecipeMode : std::uint8_t { Draft, Inspection, Measurement, Mixed };

enum class ProjectMode : std::uint8_t { Inspection, Measurement, Mixed, Basic };

enum class RecipeAutomationRole : std::uint8_t {
  Empty,
  InspectionAutomation,
  AutoMeasurementAutomation,
  MixedAutomation,
  ManualMeasurementLegacy,
};

// ---- Recipe validation, execution preview and setup readiness ---------------------------

enum class RecipeValidationSeverity : std::uint8_t { Passed, Warning, Failed };

enum class RecipeValidationCategory : std::uint8_t {
  General,
  Capture,
  Inspection,
  Measurement,
  Calibration,
  Report,
};

enum class RecipeExecutionPreviewSeverity : std::uint8_t { Ready, Warning, Blocked };

enum class SetupReadinessStatus : std::uint8_t { Ready, NeedsSetup, CannotRun };

// ---- Workflows --------------------------------------------------------------------------

enum class WorkflowStepType : std::uint8_t { Capture, Inspect, Measure, Report };

// The status of a whole run and of one step: two types with the same seven texts.
enum class WorkflowRunStatus : std::uint8_t {
  NotStarted,
  Running,
  Passed,
  Failed,
  Warning,
  Error,
  Skipped,
};

enum class WorkflowStepStatus : std::uint8_t {
  NotStarted,
  Running,
  Passed,
  Failed,
  Warning,
  Error,
  Skipped,
};

enum class WorkflowNodeStatus : std::uint8_t {
  Ready,
  Warning,
  Error,
  NotConfigured,
  Disabled,
  Preview,
};

enum class WorkflowOperationPhase : std::uint8_t {
  Reserved,
  Started,
  CommitPending,
  CommittedAwaitingCallerAck,
  Reconciled,
};

// ---- Batches ----------------------------------------------------------------------------

enum class BatchSessionStatus : std::uint8_t { Active, Completed };

// ---- Camera and system status -----------------------------------------------------------

enum class FrameSourceKind : std::uint8_t { Synthetic, NativeCamera };

enum class CameraControlScope : std::uint8_t { Hardware, Software };

enum class CameraControlValueKind : std::uint8_t { Integer, Float, Boolean, Enumeration };

enum class CameraLifecycle : std::uint8_t { Idle, Starting, Running, Stopping, Error };

// ---- Reports and archive ----------------------------------------------------------------

// Its texts join words with "_" ("auto_measurement"), unlike every other enumeration.
enum class HistoricalResultKind : std::uint8_t {
  Workflow,
  Inspection,
  Measurement,
  AutoMeasurement,
  Job,
};

}  // namespace kestrum::model
