// The export of an automatic measurement run (JSON or CSV) and the opening of its output
// folder. Declared here; their handlers come with the export writer.
#include "app/commands/command_families.hpp"
#include "records/auto_measurement_requests.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::app {

std::vector<CommandRow> auto_measurement_export_command_rows() {
  return {
      quick_command("open_auto_measurement_output", arguments(argument<std::string>("runId"))),
      task_command("export_auto_measurement", CommandLock::none,
                   {{"auto_measurement_export_task_failed",
                     "The Auto Measurement export task stopped unexpectedly: "}},
                   arguments(argument<model::AutoMeasurementExportRequest>("request"),
                             argument<model::AutoMeasurementExportFormat>("format"))),
  };
}

}  // namespace kestrum::app
