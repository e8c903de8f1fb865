// The command families, one file each under app/commands/, each declaring its rows once.
// A family still to be built declares its rows without handlers.
#pragma once

#include <vector>

#include "app/dispatch/command_row.hpp"

namespace kestrum::app {

// Each family is a function that builds its rows when called, so the command table does not depend
// on the order in which source files initialise their static objects.
std::vector<CommandRow> status_command_rows();
std::vector<CommandRow> folder_command_rows();
std::vector<CommandRow> camera_command_rows();
std::vector<CommandRow> manual_measurement_command_rows();
std::vector<CommandRow> auto_measurement_command_rows();
std::vector<CommandRow> auto_measurement_export_command_rows();
std::vector<CommandRow> roi_command_rows();
std::vector<CommandRow> snapshot_command_rows();
std::vector<CommandRow> reference_command_rows();
std::vector<CommandRow> report_command_rows();
std::vector<CommandRow> recipe_check_command_rows();
std::vector<CommandRow> workflow_command_rows();
std::vector<CommandRow> batch_command_rows();
std::vector<CommandRow> recipe_command_rows();
std::vector<CommandRow> project_command_rows();
std::vector<CommandRow> archive_command_rows();

// Holding function pointers lets this be a constant in a header, with the rows built only on a
// call. A new family needs both a declaration above and an entry here: with the declaration alone
// it still compiles, but a walk over this array does not reach its rows.
inline constexpr std::vector<CommandRow> (*kCommandFamilies[])() = {
    status_command_rows,
    folder_command_rows,
    camera_command_rows,
    manual_measurement_command_rows,
    auto_measurement_command_rows,
    auto_measurement_export_command_rows,
    roi_command_rows,
    snapshot_command_rows,
    reference_command_rows,
    report_command_rows,
    recipe_check_command_rows,
    workflow_command_rows,
    batch_command_rows,
    recipe_command_rows,
    project_command_rows,
    archive_command_rows,
};

}  // namespace kestrum::app
