/*
 * Collects the file names a workflow run should have left in its folder and passes them to
 * write_result_manifest, which hashes each one. The names follow from what the result holds, not
 * from a look into the folder, so the files must be written before this is called.
 */
#include "application/archive/write_workflow_result_manifest.hpp"

#include <algorithm>

#include "application/archive/write_report_result_manifest.hpp"
#include "application/archive/write_result_manifest.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> write_workflow_result_manifest(const platform::DurablePorts& ports,
                                                                        const platform::Path& run_folder,
                                                                        const model::WorkflowRunResult& result,
                                                                        std::string_view result_file_name) {
  std::vector<std::string> names{std::string(result_file_name)};
  if (result.auto_measurement_result) names.emplace_back("auto_measurement_result.json");
  if (result.inspection_result) names.emplace_back("inspection_result.json");
  if (result.report_artifacts) {
    auto report = report_artifact_names(*result.report_artifacts);
    if (!report) return std::unexpected(report.error());
    names.insert(names.end(), report->begin(), report->end());
  }
  // Sorting brings equal names together for unique, so a report file that shares a name with a
  // result added above is passed on once.
  std::ranges::sort(names);
  const auto repeated = std::ranges::unique(names);
  names.erase(repeated.begin(), repeated.end());
  return write_result_manifest(ports, run_folder, names);
}

}  // namespace kestrum::application
