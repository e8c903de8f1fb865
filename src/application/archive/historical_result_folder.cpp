/*
 * Maps result kinds to folder names and finds the storage folder above the workflow root.
 */
#include "application/archive/historical_result_folder.hpp"

#include "application/archive/archive_error.hpp"

namespace kestrum::application {

std::string_view historical_result_folder(model::HistoricalResultKind kind) {
  switch (kind) {
    case model::HistoricalResultKind::Workflow: return "WorkflowRuns";
    case model::HistoricalResultKind::Inspection: return "Inspections";
    case model::HistoricalResultKind::Measurement: return "Measurements";
    case model::HistoricalResultKind::AutoMeasurement: return "AutoMeasurements";
    case model::HistoricalResultKind::Job: return "JobReports";
  }
  // Reached only by a value outside the enumeration.
  return "JobReports";
}

std::expected<platform::Path, model::CommandError> result_storage_folder(const platform::Path& workflow_root) {
  // Trailing separators are stripped first: "/data/WorkflowRuns/" becomes "/data/WorkflowRuns" and
  // yields "/data". The has_relative_path test ends the loop at "/", which is its own parent.
  platform::Path root = workflow_root;
  while (root.has_relative_path() && !root.has_filename()) root = root.parent_path();
  // Refuses "/" and an empty path, and also a bare "WorkflowRuns", which has no parent part.
  if (!root.has_relative_path() || !root.has_parent_path()) {
    return std::unexpected(archive_invalid_error("Result storage is unavailable."));
  }
  return root.parent_path();
}

}  // namespace kestrum::application
