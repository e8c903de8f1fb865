// The command table as data; the dispatcher consults it before any handler is chosen.
#include "app/dispatch/command_table.hpp"

#include <array>

namespace kestrum::app {
namespace {

using K = CommandKind;

// Shared by the seven camera rows below, each of which holds its own copy;
// initialize_camera_access has a code of its own instead. The prefix ends in a colon and a blank
// because the description of what stopped the unit is put straight after it. The third field is
// left out, so recoverable stays false.
constexpr TaskFailure kCamera{"camera_task_failed", "The camera task stopped unexpectedly: "};
constexpr TaskFailure kRecipe{"recipe_task_failed", "The recipe task stopped unexpectedly: "};
constexpr TaskFailure kProject{"project_task_failed", "The project task stopped unexpectedly: "};

// Fields in order: name, kind, takes_command_lock, task_failure. An empty {} in the last place is
// an optional without a value, not a TaskFailure with empty texts, so a reader must test it first;
// the quick rows and three workflow rows have it. Only archive_historical_result sets recoverable.
// The lock flag matters for task rows alone, since the dispatcher reserves a place in the lock's
// queue only on its task path. The size is written out: a row too many does not compile, but a row
// too few compiles and leaves a last entry with an empty name.
constexpr std::array<CommandInfo, 56> kCommands{{
    // Quick commands.
    {"get_camera_status", K::quick, false, {}},
    {"get_preview_frame", K::quick, false, {}},
    {"set_preview_running", K::quick, false, {}},
    {"get_system_status", K::quick, false, {}},
    {"open_user_manual", K::quick, false, {}},
    {"get_workflow_overview", K::quick, false, {}},
    {"preview_recipe_execution", K::quick, false, {}},
    {"validate_recipe_setup", K::quick, false, {}},
    {"recipe_file_picker_root", K::quick, false, {}},
    {"project_file_picker_root", K::quick, false, {}},
    {"open_report_output", K::quick, false, {}},
    {"open_auto_measurement_output", K::quick, false, {}},
    {"get_calibration_quality", K::quick, false, {}},
    {"update_rois_for_frame_size", K::quick, false, {}},
    {"calibrate_measurement", K::quick, false, {}},
    {"evaluate_manual_measurement", K::quick, false, {}},
    {"list_historical_archives", K::quick, false, {}},
    // Task commands.
    {"initialize_camera_access", K::task, false,
     TaskFailure{"camera_permission_task_failed",
                 "The camera permission task stopped unexpectedly: "}},
    {"list_cameras", K::task, false, kCamera},
    {"list_camera_formats", K::task, false, kCamera},
    {"start_camera", K::task, true, kCamera},
    {"stop_camera", K::task, true, kCamera},
    {"use_synthetic_source", K::task, true, kCamera},
    {"list_camera_controls", K::task, false, kCamera},
    {"set_camera_control", K::task, true, kCamera},
    {"run_auto_measurement", K::task, false,
     TaskFailure{"auto_measurement_task_failed",
                 "The Auto Measurement task stopped unexpectedly: "}},
    {"preview_auto_measurement_edge", K::task, false,
     TaskFailure{"auto_measurement_edge_preview_task_failed",
                 "The Edge Preview task stopped unexpectedly: "}},
    {"run_auto_measurement_repeatability", K::task, false,
     TaskFailure{"auto_measurement_repeatability_task_failed",
                 "A Repeatability sample stopped unexpectedly: "}},
    {"export_auto_measurement", K::task, false,
     TaskFailure{"auto_measurement_export_task_failed",
                 "The Auto Measurement export task stopped unexpectedly: "}},
    {"capture_reference", K::task, false,
     TaskFailure{"reference_task_failed", "The reference task stopped unexpectedly: "}},
    {"inspect_reference", K::task, false,
     TaskFailure{"reference_inspection_task_failed",
                 "The reference inspection task stopped unexpectedly: "}},
    {"evaluate_roi", K::task, false,
     TaskFailure{"inspection_task_failed", "The inspection task stopped unexpectedly: "}},
    {"save_snapshot", K::task, false,
     TaskFailure{"snapshot_task_failed", "The snapshot writer stopped unexpectedly: "}},
    {"export_inspection_report", K::task, false,
     TaskFailure{"inspection_report_task_failed",
                 "Inspection report generation stopped unexpectedly: "}},
    {"export_manual_measurement_report", K::task, false,
     TaskFailure{"measurement_report_task_failed",
                 "Measurement report generation stopped unexpectedly: "}},
    {"export_job_report", K::task, false,
     TaskFailure{"job_report_task_failed", "Job Report generation stopped unexpectedly: "}},
    // The workflow run has one failure code per stage; its handler chooses among them.
    {"run_workflow", K::task, true, {}},
    {"acknowledge_workflow_operation", K::task, true, {}},
    {"reconcile_workflow_operation", K::task, true, {}},
    {"list_workflow_run_history", K::task, true,
     TaskFailure{"workflow_history_task_failed",
                 "Workflow history loading stopped unexpectedly: "}},
    {"open_workflow_run_output", K::task, true,
     TaskFailure{"workflow_open_task_failed", "Workflow output lookup stopped unexpectedly: "}},
    {"get_batch_workspace", K::task, true,
     TaskFailure{"batch_workspace_task_failed",
                 "Batch workspace loading stopped unexpectedly: "}},
    {"start_batch", K::task, true,
     TaskFailure{"batch_start_task_failed", "Batch start stopped unexpectedly: "}},
    {"end_batch", K::task, true,
     TaskFailure{"batch_end_task_failed", "Batch completion stopped unexpectedly: "}},
    {"open_batch_output", K::task, false,
     TaskFailure{"batch_open_task_failed", "Batch output lookup stopped unexpectedly: "}},
    {"open_batch_run_output", K::task, false,
     TaskFailure{"batch_run_open_task_failed",
                 "Batch run output lookup stopped unexpectedly: "}},
    {"list_recipes", K::task, false, kRecipe},
    {"load_recipe", K::task, false, kRecipe},
    {"save_recipe", K::task, false, kRecipe},
    {"import_recipe_file", K::task, false, kRecipe},
    {"open_recipe_folder", K::task, false, kRecipe},
    {"list_projects", K::task, false, kProject},
    {"load_project", K::task, false, kProject},
    {"save_project", K::task, false, kProject},
    {"import_project_file", K::task, false, kProject},
    {"archive_historical_result", K::task, false,
     TaskFailure{"historical_archive_invalid", "Historical archive task failed: ", true}},
}};

// Every name is 9 to 34 bytes long; anything else is unknown without a search.
constexpr std::size_t kShortestName = 9;
// Both bounds are inclusive and come from the table: end_batch has 9 bytes,
// run_auto_measurement_repeatability 34. A new row with a name outside them must move the bound
// too; otherwise command_table() lists the command while find_command answers nullptr for it.
constexpr std::size_t kLongestName = 34;

}  // namespace

// The view refers to the constant array itself, so it stays valid for the whole run and can be
// read from several threads without a lock.
std::span<const CommandInfo> command_table() { return kCommands; }

// The pointer leads into the static table: the caller neither frees it nor has to keep `name`
// alive, and a task may hold it across its suspensions.
const CommandInfo* find_command(std::string_view name) {
  // An empty name ends here as well, so it can never match an entry without a name.
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  // A linear scan, so the order of the rows is free; were a name listed twice, the first row would
  // win.
  for (const CommandInfo& info : kCommands) {
    // Compares length and bytes: "List_cameras" passes the length check with 12 bytes but equals
    // no row. `info` must stay a reference, as the address of a copy would dangle after the
    // return.
    if (info.name == name) return &info;
  }
  return nullptr;
}

}  // namespace kestrum::app
