/*
 * Reduces the paths of a report receipt to bare file names and passes them, with the receipt's
 * output folder, to write_result_manifest. Directories in the paths are dropped, so the files are
 * looked up in the output folder itself.
 */
#include "application/archive/write_report_result_manifest.hpp"

#include "application/archive/archive_error.hpp"
#include "application/archive/result_manifest_texts.hpp"
#include "application/archive/write_result_manifest.hpp"
#include "base/utf8.hpp"

namespace kestrum::application {

std::expected<std::vector<std::string>, model::CommandError> report_artifact_names(
    const model::ReportArtifactReceipt& receipt) {
  std::vector<std::string> names;
  // The required JSON path is wrapped in an optional so that it fits one list with the optional
  // paths.
  for (const std::optional<std::string>& path :
       {std::optional<std::string>(receipt.result_json_path), receipt.current_raw_image_path,
        receipt.reference_raw_image_path, receipt.reference_annotated_image_path, receipt.annotated_image_path,
        receipt.csv_path, receipt.pdf_path}) {
    if (!path) continue;
    std::string name = platform::Path(*path).filename().string();
    // A path that ends in a slash has an empty filename. One such path refuses the whole list, so
    // no partial set gets recorded.
    if (name.empty() || !base::is_valid_utf8(name)) {
      return std::unexpected(archive_invalid_error(kReportArtifactNoFilenameMessage));
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::expected<void, model::CommandError> write_report_result_manifest(const platform::DurablePorts& ports,
                                                                      const model::ReportArtifactReceipt& receipt) {
  auto names = report_artifact_names(receipt);
  if (!names) return std::unexpected(names.error());
  return write_result_manifest(ports, platform::Path(receipt.output_folder), *names);
}

}  // namespace kestrum::application
