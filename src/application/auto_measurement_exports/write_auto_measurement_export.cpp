/*
 * Publishes a run's measurements as one JSON or CSV file and then records that file in the run
 * folder's manifest. write_auto_measurement_export does the file alone and takes no lock.
 * export_auto_measurement_task wraps it in the folder lock and uses the path and file name in its
 * receipt for the manifest step.
 */
#include "application/auto_measurement_exports/write_auto_measurement_export.hpp"

#include "application/archive/result_folder_lock.hpp"
#include "application/archive/validate_auto_measurement_run_id.hpp"
#include "application/archive/write_result_manifest.hpp"
#include "application/auto_measurement_exports/auto_measurement_csv.hpp"
#include "application/reports/report_io_error.hpp"
#include "application/reports/report_path_text.hpp"
#include "application/reports/write_report_file_atomically.hpp"
#include "base/csv_report_row.hpp"
#include "platform/durable_file.hpp"
#include "records/auto_measurement_requests.hpp"

namespace kestrum::application {

using model::CommandError;

std::expected<model::AutoMeasurementExportReceipt, CommandError> write_auto_measurement_export(
    const platform::DurablePorts& ports, const platform::Clock& clock, const platform::Path& export_root,
    const model::AutoMeasurementExportRequest& request, model::AutoMeasurementExportFormat format) {
  auto run_id = validate_auto_measurement_run_id(request.result.run_id);
  if (!run_id) return std::unexpected(run_id.error());
  const platform::Path folder = export_root / *run_id;
  // The folder must exist before the commit can place a file in it. It is made before the bytes
  // are built, so a serialization failure leaves the folder behind.
  if (auto made = create_report_directory(ports.file_system, folder); !made) {
    return std::unexpected(report_io_error("auto_measurement_export_directory_failed",
                                           "create Auto Measurement export directory", folder,
                                           made.error().error.message));
  }

  const bool json = format == model::AutoMeasurementExportFormat::Json;
  std::string bytes;
  if (json) {
    // Never read back by the system: a non-finite measurement is written as null.
    auto text = records::to_json_pretty(request, records::NonFiniteFloats::write_null);
    if (!text) {
      return std::unexpected(CommandError::make_unrecoverable(
          "auto_measurement_json_failed", "Unable to serialize Auto Measurement JSON: " + text.error().message));
    }
    bytes = std::move(*text);
  } else {
    bytes = base::prepend_utf8_bom(auto_measurement_csv_text(request));
  }

  // Names are fixed per format, so a run's JSON and CSV can stand side by side, while a second
  // export of the same format goes to the same path and takes a new hash in the manifest.
  const std::string_view file_name = json ? kAutoMeasurementJsonFile : kAutoMeasurementCsvFile;
  const platform::Path path = folder / file_name;
  if (auto committed = platform::commit_file_durably(ports, path, std::string_view(bytes), "auto_measurement_export");
      !committed) {
    return std::unexpected(report_io_error("auto_measurement_export_write_failed", "write Auto Measurement export",
                                           path, committed.error().message));
  }
  // The clock is read after the commit, so the time is that of a finished export. The id is the
  // trimmed one, equal to the folder's name.
  return model::AutoMeasurementExportReceipt{format, report_path_text(path), std::string(file_name),
                                             std::move(*run_id), clock.wall_clock_ms()};
}

std::expected<model::AutoMeasurementExportReceipt, CommandError> export_auto_measurement_task(
    const platform::DurablePorts& ports, const platform::Clock& clock, const platform::Path& export_root,
    const model::AutoMeasurementExportRequest& request, model::AutoMeasurementExportFormat format) {
  // The id is checked before it names the lock, as before it names the folder.
  auto run_id = validate_auto_measurement_run_id(request.result.run_id);
  if (!run_id) return std::unexpected(run_id.error());
  // The trimmed id gives the same folder path the writer builds, so " run1 " and "run1" share one
  // lock. write_result_manifest locks this folder again below, which the recursive mutex allows.
  const ResultFolderLock lock(export_root / *run_id);
  auto receipt = write_auto_measurement_export(ports, clock, export_root, request, format);
  if (!receipt) return receipt;
  // The folder is taken from the written path: exports/run1/auto_measurement_result.csv gives
  // exports/run1. A bare file name has an empty parent, which is refused below.
  const platform::Path folder = platform::Path(receipt->path).parent_path();
  if (folder.empty()) {
    return std::unexpected(CommandError::make_unrecoverable("auto_export_path_invalid", "Export directory is missing."));
  }
  // On failure the exported file stays in the folder, but the caller gets the error instead of the
  // receipt.
  if (auto recorded = write_result_manifest(ports, folder, {receipt->filename}); !recorded) {
    return std::unexpected(recorded.error());
  }
  return receipt;
}

}  // namespace kestrum::application
