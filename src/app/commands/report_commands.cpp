// The report exports (inspection, manual measurement, job) and the opening of a report's
// folder. Declared here; their handlers come with the report writer.
#include "app/commands/command_families.hpp"
#include "records/report.hpp"

namespace kestrum::app {

std::vector<CommandRow> report_command_rows() {
  using enum CommandLock;
  return {
      quick_command("open_report_output",
                    arguments(argument<std::string>("reportKind"), argument<std::string>("reportId"))),
      task_command("export_inspection_report", none,
                   {{"inspection_report_task_failed", "Inspection report generation stopped unexpectedly: "}},
                   arguments(argument<model::InspectionReportExportRequest>("request"))),
      task_command("export_manual_measurement_report", none,
                   {{"measurement_report_task_failed", "Measurement report generation stopped unexpectedly: "}},
                   arguments(argument<model::ManualMeasurementReportExportRequest>("request"))),
      task_command("export_job_report", none,
                   {{"job_report_task_failed", "Job Report generation stopped unexpectedly: "}},
                   arguments(argument<model::JobReportExportRequest>("request"))),
  };
}

}  // namespace kestrum::app
