// The command table: 56 names (13 quick), matched byte for byte, and every row held to the
// table of commands: kind, the lock column, the task-failure codes and prefixes and the JSON
// arguments with their types, whether the command is built yet or not.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/dispatch/command_table.hpp"

namespace kestrum::app {
namespace {

// The openers wait for their program, so none of them is quick: the event loop must not wait.
TEST(CommandTable, HoldsFiftySixDistinctNamesThirteenOfThemQuick) {
  std::set<std::string_view> names;
  int quick = 0;
  for (const CommandRow& row : command_table()) {
    names.insert(row.name);
    if (row.kind == CommandKind::quick) ++quick;
  }
  // Both counts are needed. A table of 57 rows with one name doubled would still give 56 distinct
  // names, and only the row count would show it.
  EXPECT_EQ(names.size(), 56u);
  EXPECT_EQ(command_table().size(), 56u);
  EXPECT_EQ(quick, 13);
}

TEST(CommandTable, MatchesNamesByteForByteOnly) {
  // The false rows are near misses of get_system_status: other letter case, a trailing blank, a
  // bare beginning of the name. The empty name and a name from outside the table must not be found
  // either.
  const std::pair<std::string_view, bool> cases[] = {
      {"get_system_status", true},   {"Get_System_Status", false}, {"get_system_status ", false},
      {"get_system", false},         {"", false},                  {"plugin:dialog|open", false},
      {"run_auto_measurement_repeatability", true},
  };
  // An unknown name is answered with a null pointer, so callers have to test the result before
  // using it.
  for (const auto& [name, known] : cases) EXPECT_EQ(find_command(name) != nullptr, known) << name;
}

TEST(CommandTable, TheLockColumnAndTaskFailureCodes) {
  const CommandRow* start = find_command("start_camera");
  // ASSERT, because the lines below dereference start.
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->takes_command_lock);
  EXPECT_EQ(start->task_failure()->code, "camera_task_failed");
  EXPECT_FALSE(find_command("list_cameras")->takes_command_lock);
  // Neighbouring commands differ in the lock column: opening a batch's output goes without the
  // lock, ending the batch takes it. The lock cannot be inferred from a command's subject.
  EXPECT_FALSE(find_command("open_batch_output")->takes_command_lock);
  EXPECT_TRUE(find_command("end_batch")->takes_command_lock);
  const CommandRow* archive = find_command("archive_historical_result");
  EXPECT_EQ(archive->task_failure()->code, "historical_archive_invalid");
  // Recoverable is set per failure: the archive command's failure has it, the snapshot writer's
  // does not.
  EXPECT_TRUE(archive->task_failure()->recoverable);
  EXPECT_FALSE(find_command("save_snapshot")->task_failure()->recoverable);
  EXPECT_EQ(find_command("save_snapshot")->task_failure()->prefix,
            "The snapshot writer stopped unexpectedly: ");
}

// "key: Type" for each argument in decoding order, "; " between them.
std::string arguments_text(const CommandRow& row) {
  // For evaluate_roi this gives "roi: Roi; settings: BrightnessInspectionSettings", and a row
  // without arguments gives the empty string. Since the order is kept, swapping two arguments in
  // the table changes the text and fails the comparison.
  std::string text;
  for (const ArgumentInfo& argument : row.arguments) {
    // Text that is still empty marks the first argument; each one adds at least ": ", so the
    // separator is never left out later.
    if (!text.empty()) text += "; ";
    text += std::string(argument.key) + ": " + std::string(argument.type);
    // An optional argument reads like "calibration: CalibrationInfo, optional".
    if (argument.optional) text += ", optional";
  }
  return text;
}

// "code | prefix" for each task failure ("stage: " before it where a command has stages;
// " | recoverable" after it where the failure is recoverable), "; " between them.
std::string failures_text(const CommandRow& row) {
  std::string text;
  for (const TaskFailure& failure : row.task_failures) {
    if (!text.empty()) text += "; ";
    // Only failures with a stage get this lead, as in "reference: workflow_reference_task_failed |
    // ...". A failure without one starts with its code.
    if (!failure.stage.empty()) text += std::string(failure.stage) + ": ";
    // The prefix is copied with its trailing blank, because the failure's description is meant to
    // follow it. That is why the expected texts hold "unexpectedly: ; execution: " between two
    // stages and two blanks in "failed:  | recoverable"; trimming either would break the match.
    text += std::string(failure.code) + " | " + std::string(failure.prefix);
    if (failure.recoverable) text += " | recoverable";
  }
  return text;
}

TEST(CommandTable, EveryRowAsTheTableOfCommandsGivesIt) {
  constexpr CommandKind Q = CommandKind::quick;
  constexpr CommandKind T = CommandKind::task;
  // One row of expectations, with arguments and failures in the form that arguments_text and
  // failures_text produce. An empty string means the command has none.
  struct Expected {
    const char* name;
    CommandKind kind;
    bool lock;
    const char* arguments;
    const char* failures;
  };
  // These three texts are shared by several rows. The table keeps only the pointers from c_str(),
  // so the strings must be declared before it, outlive it and stay unchanged while it is in use.
  const std::string camera = "camera_task_failed | The camera task stopped unexpectedly: ";
  const std::string recipe = "recipe_task_failed | The recipe task stopped unexpectedly: ";
  const std::string project = "project_task_failed | The project task stopped unexpectedly: ";
  // Some rules can be read off the rows. The thirteen quick commands neither take the lock nor
  // list a task failure. Five tasks list no failure either: the three openers of the manual, the
  // report and the auto measurement output, and the acknowledge and reconcile commands.
  // run_workflow alone has stages, four of them, in the order reference, execution, result,
  // report. A change to a command's row in the command table needs the same change here.
  const Expected table[] = {
      {"get_camera_status", Q, false, "", ""},
      {"get_preview_frame", Q, false, "", ""},
      {"set_preview_running", Q, false, "running: boolean", ""},
      {"get_system_status", Q, false, "", ""},
      {"open_user_manual", T, false, "", ""},
      {"get_workflow_overview", Q, false, "recipe: RecipeDocument; latestResultIsStale: boolean", ""},
      {"preview_recipe_execution", Q, false, "recipe: RecipeDocument", ""},
      {"validate_recipe_setup", Q, false, "recipe: RecipeDocument", ""},
      {"recipe_file_picker_root", Q, false, "", ""},
      {"project_file_picker_root", Q, false, "", ""},
      {"open_report_output", T, false, "reportKind: text; reportId: text", ""},
      {"open_auto_measurement_output", T, false, "runId: text", ""},
      {"get_calibration_quality", Q, false,
       "calibration: CalibrationInfo, optional; currentFrameSize: Size, optional", ""},
      {"update_rois_for_frame_size", Q, false, "request: RoiFrameSizeUpdateRequest", ""},
      {"calibrate_measurement", Q, false, "request: CalibrationRequest", ""},
      {"evaluate_manual_measurement", Q, false, "request: ManualMeasurementEvaluationRequest", ""},
      {"list_historical_archives", T, false, "",
       "historical_archive_invalid | Historical archive task failed:  | recoverable"},
      {"initialize_camera_access", T, false, "",
       "camera_permission_task_failed | The camera permission task stopped unexpectedly: "},
      {"list_cameras", T, false, "", camera.c_str()},
      {"list_camera_formats", T, false, "cameraId: text", camera.c_str()},
      {"start_camera", T, true, "request: CameraRequest", camera.c_str()},
      {"stop_camera", T, true, "", camera.c_str()},
      {"use_synthetic_source", T, true, "", camera.c_str()},
      {"list_camera_controls", T, false, "", camera.c_str()},
      {"set_camera_control", T, true, "update: CameraControlUpdate", camera.c_str()},
      {"run_auto_measurement", T, false, "request: AutoMeasurementRunRequest",
       "auto_measurement_task_failed | The Auto Measurement task stopped unexpectedly: "},
      {"preview_auto_measurement_edge", T, false, "request: AutoMeasurementEdgePreviewRequest",
       "auto_measurement_edge_preview_task_failed | The Edge Preview task stopped unexpectedly: "},
      {"run_auto_measurement_repeatability", T, false, "request: AutoMeasurementRepeatabilityRequest",
       "auto_measurement_repeatability_task_failed | A Repeatability sample stopped unexpectedly: "},
      {"export_auto_measurement", T, false,
       "request: AutoMeasurementExportRequest; format: AutoMeasurementExportFormat",
       "auto_measurement_export_task_failed | The Auto Measurement export task stopped unexpectedly: "},
      {"capture_reference", T, false, "request: ReferenceCaptureRequest",
       "reference_task_failed | The reference task stopped unexpectedly: "},
      {"inspect_reference", T, false, "request: ReferenceInspectionRequest",
       "reference_inspection_task_failed | The reference inspection task stopped unexpectedly: "},
      {"evaluate_roi", T, false, "roi: Roi; settings: BrightnessInspectionSettings",
       "inspection_task_failed | The inspection task stopped unexpectedly: "},
      {"save_snapshot", T, false, "", "snapshot_task_failed | The snapshot writer stopped unexpectedly: "},
      {"export_inspection_report", T, false, "request: InspectionReportExportRequest",
       "inspection_report_task_failed | Inspection report generation stopped unexpectedly: "},
      {"export_manual_measurement_report", T, false, "request: ManualMeasurementReportExportRequest",
       "measurement_report_task_failed | Measurement report generation stopped unexpectedly: "},
      {"export_job_report", T, false, "request: JobReportExportRequest",
       "job_report_task_failed | Job Report generation stopped unexpectedly: "},
      {"run_workflow", T, true, "request: WorkflowRunRequest",
       "reference: workflow_reference_task_failed | Workflow reference loading stopped unexpectedly: ; "
       "execution: workflow_execution_task_failed | Workflow execution stopped unexpectedly: ; "
       "result: workflow_result_task_failed | Workflow result persistence stopped unexpectedly: ; "
       "report: workflow_report_task_failed | Workflow report generation stopped unexpectedly: "},
      {"acknowledge_workflow_operation", T, true, "request: WorkflowOperationAcknowledgementRequest", ""},
      {"reconcile_workflow_operation", T, true, "request: WorkflowOperationReconciliationRequest", ""},
      {"list_workflow_run_history", T, true, "",
       "workflow_history_task_failed | Workflow history loading stopped unexpectedly: "},
      {"open_workflow_run_output", T, true, "runId: text",
       "workflow_open_task_failed | Workflow output lookup stopped unexpectedly: "},
      {"get_batch_workspace", T, true, "",
       "batch_workspace_task_failed | Batch workspace loading stopped unexpectedly: "},
      {"start_batch", T, true, "request: BatchStartRequest",
       "batch_start_task_failed | Batch start stopped unexpectedly: "},
      {"end_batch", T, true, "", "batch_end_task_failed | Batch completion stopped unexpectedly: "},
      {"open_batch_output", T, false, "batchId: text",
       "batch_open_task_failed | Batch output lookup stopped unexpectedly: "},
      {"open_batch_run_output", T, false, "batchId: text; runId: text",
       "batch_run_open_task_failed | Batch run output lookup stopped unexpectedly: "},
      {"list_recipes", T, false, "", recipe.c_str()},
      {"load_recipe", T, false, "recipeId: text", recipe.c_str()},
      {"save_recipe", T, false, "request: RecipeSaveRequest", recipe.c_str()},
      {"import_recipe_file", T, false, "recipePath: text", recipe.c_str()},
      {"open_recipe_folder", T, false, "recipeId: text", recipe.c_str()},
      {"list_projects", T, false, "", project.c_str()},
      {"load_project", T, false, "projectId: text", project.c_str()},
      {"save_project", T, false, "request: ProjectSaveRequest", project.c_str()},
      {"import_project_file", T, false, "projectPath: text", project.c_str()},
      {"archive_historical_result", T, false, "kind: HistoricalResultKind; id: text",
       "historical_archive_invalid | Historical archive task failed:  | recoverable"},
  };
  // The loop goes from the expectations to the command table, so a command with no expectation
  // would go unnoticed. This count catches a row added to or dropped from the list here, as the
  // first test does for the command table itself.
  ASSERT_EQ(std::size(table), 56u);
  for (const Expected& expected : table) {
    // The name is attached to each failure below, which otherwise would show two texts without
    // saying whose they are.
    SCOPED_TRACE(expected.name);
    const CommandRow* row = find_command(expected.name);
    // An unknown name ends the whole test here, and the rows after it go unchecked. The
    // comparisons below use EXPECT, so one run reports each column that differs.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, expected.kind);
    EXPECT_EQ(row->takes_command_lock, expected.lock);
    // The left side is a std::string, so the characters are compared and not the pointers.
    EXPECT_EQ(arguments_text(*row), expected.arguments);
    EXPECT_EQ(failures_text(*row), expected.failures);
  }
}

}  // namespace
}  // namespace kestrum::app
