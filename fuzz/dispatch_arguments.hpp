// The JSON arguments of every command, key by key with their types, in the order the
// command table declares them. The fuzz target of argument decoding is built with another
// compiler than the command layer and cannot include the families' own rows, so it reads
// this list; a unit test holds it equal to the assembled table, so the two cannot drift.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "app/dispatch/command_arguments.hpp"
#include "records/auto_measurement_requests.hpp"
#include "records/camera.hpp"
#include "records/enum_texts.hpp"
#include "records/inspection.hpp"
#include "records/inspection_definition.hpp"
#include "records/manual_measurement.hpp"
#include "records/project.hpp"
#include "records/recipe.hpp"
#include "records/reference.hpp"
#include "records/report.hpp"
#include "records/workflow_requests.hpp"

namespace kestrum::fuzz {

// Pairs a command name with its argument list, so that the list of all commands below can be one
// compile-time tuple. `command` deduces the list type, and entries with different arguments
// therefore have different types; users unpack the tuple with `std::apply` or `std::get`, since a
// run-time loop can't index it. The fuzz target compares the name taken from the input with the
// `name` of each entry at run time. On a match it passes `list` to the decoder, together with the
// name that a refusal must quote.
template <typename List>
struct CommandArguments {
  // A view that owns nothing: the names below are string literals, which live as long as the
  // program. A name built in a temporary string would dangle. The match is on exact bytes, so a
  // carriage return or a space before the line feed of the input makes the name match no entry.
  std::string_view name;
  // Held by value, with the argument types carried in its own type. The refusal check walks
  // `list.items` for a key that the error text names. A list without keys offers that walk nothing
  // to find, so any refusal for such a command aborts the run: decoding it must succeed for every
  // payload that parses.
  List list;
};

// Has to be `constexpr`, because the tuple it fills is a constant and `decode_in_part` binds
// entries of it in constant expressions.
template <typename List>
constexpr CommandArguments<List> command(std::string_view name, List list) {
  // Aggregate initialization goes by position, so this order must follow the order of the fields.
  return {name, list};
}

using app::argument;
using app::arguments;
using app::optional_argument;
using std::string;

// Position matters as well as content: `decode_in_part` takes every fourth entry, starting at its
// part number. Counting from 0, part 1 gets `get_preview_frame` at 1, `get_workflow_overview` at 5
// and so on, and a row put in the middle moves all later rows to another part. Names must be
// unique, since the walk does not stop at a match and would decode a duplicate as well. A name
// that is not listed matches nothing and the input passes without a check. The quoted keys are the
// JSON spelling, which refusal texts must repeat exactly.
inline constexpr auto kCommandArguments = std::tuple{
    command("get_camera_status", arguments()),
    command("get_preview_frame", arguments()),
    command("set_preview_running", arguments(argument<bool>("running"))),
    command("get_system_status", arguments()),
    command("open_user_manual", arguments()),
    command("get_workflow_overview",
            arguments(argument<model::RecipeDocument>("recipe"), argument<bool>("latestResultIsStale"))),
    command("preview_recipe_execution", arguments(argument<model::RecipeDocument>("recipe"))),
    command("validate_recipe_setup", arguments(argument<model::RecipeDocument>("recipe"))),
    command("recipe_file_picker_root", arguments()),
    command("project_file_picker_root", arguments()),
    command("open_report_output", arguments(argument<string>("reportKind"), argument<string>("reportId"))),
    command("open_auto_measurement_output", arguments(argument<string>("runId"))),
    command("get_calibration_quality", arguments(optional_argument<model::CalibrationInfo>("calibration"),
                                                 optional_argument<model::Size>("currentFrameSize"))),
    command("update_rois_for_frame_size", arguments(argument<model::RoiFrameSizeUpdateRequest>("request"))),
    command("calibrate_measurement", arguments(argument<model::CalibrationRequest>("request"))),
    command("evaluate_manual_measurement", arguments(argument<model::ManualMeasurementEvaluationRequest>("request"))),
    command("list_historical_archives", arguments()),
    command("initialize_camera_access", arguments()),
    command("list_cameras", arguments()),
    command("list_camera_formats", arguments(argument<string>("cameraId"))),
    command("start_camera", arguments(argument<model::CameraRequest>("request"))),
    command("stop_camera", arguments()),
    command("use_synthetic_source", arguments()),
    command("list_camera_controls", arguments()),
    command("set_camera_control", arguments(argument<model::CameraControlUpdate>("update"))),
    command("run_auto_measurement", arguments(argument<model::AutoMeasurementRunRequest>("request"))),
    command("preview_auto_measurement_edge", arguments(argument<model::AutoMeasurementEdgePreviewRequest>("request"))),
    command("run_auto_measurement_repeatability",
            arguments(argument<model::AutoMeasurementRepeatabilityRequest>("request"))),
    command("export_auto_measurement", arguments(argument<model::AutoMeasurementExportRequest>("request"),
                                                 argument<model::AutoMeasurementExportFormat>("format"))),
    command("capture_reference", arguments(argument<model::ReferenceCaptureRequest>("request"))),
    command("inspect_reference", arguments(argument<model::ReferenceInspectionRequest>("request"))),
    command("evaluate_roi",
            arguments(argument<model::Roi>("roi"), argument<model::BrightnessInspectionSettings>("settings"))),
    command("save_snapshot", arguments()),
    command("export_inspection_report", arguments(argument<model::InspectionReportExportRequest>("request"))),
    command("export_manual_measurement_report",
            arguments(argument<model::ManualMeasurementReportExportRequest>("request"))),
    command("export_job_report", arguments(argument<model::JobReportExportRequest>("request"))),
    command("run_workflow", arguments(argument<model::WorkflowRunRequest>("request"))),
    command("acknowledge_workflow_operation",
            arguments(argument<model::WorkflowOperationAcknowledgementRequest>("request"))),
    command("reconcile_workflow_operation",
            arguments(argument<model::WorkflowOperationReconciliationRequest>("request"))),
    command("list_workflow_run_history", arguments()),
    command("open_workflow_run_output", arguments(argument<string>("runId"))),
    command("get_batch_workspace", arguments()),
    command("start_batch", arguments(argument<model::BatchStartRequest>("request"))),
    command("end_batch", arguments()),
    command("open_batch_output", arguments(argument<string>("batchId"))),
    command("open_batch_run_output", arguments(argument<string>("batchId"), argument<string>("runId"))),
    command("list_recipes", arguments()),
    command("load_recipe", arguments(argument<string>("recipeId"))),
    command("save_recipe", arguments(argument<model::RecipeSaveRequest>("request"))),
    command("import_recipe_file", arguments(argument<string>("recipePath"))),
    command("open_recipe_folder", arguments(argument<string>("recipeId"))),
    command("list_projects", arguments()),
    command("load_project", arguments(argument<string>("projectId"))),
    command("save_project", arguments(argument<model::ProjectSaveRequest>("request"))),
    command("import_project_file", arguments(argument<string>("projectPath"))),
    command("archive_historical_result",
            arguments(argument<model::HistoricalResultKind>("kind"), argument<string>("id"))),
};

}  // namespace kestrum::fuzz
