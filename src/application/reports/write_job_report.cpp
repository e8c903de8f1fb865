/*
 * Exports the results collected for one job as a folder of text outputs and answers with a receipt
 * of what was written. The request goes to the text builders for the CSV and the PDF and then,
 * together with the receipt, into the closing JSON. The receipt therefore has to be filled before
 * that document is built. Each step returns its error at once, and files published earlier stay in
 * the folder.
 */
#include "application/reports/write_job_report.hpp"

#include "application/reports/build_job_report_text.hpp"
#include "application/reports/render_report_pdf.hpp"
#include "application/reports/report_io_error.hpp"
#include "application/reports/report_path_text.hpp"
#include "application/reports/return_if_failed.hpp"
#include "application/reports/write_report_file_atomically.hpp"
#include "application/reports/write_report_result_json.hpp"
#include "base/csv_report_row.hpp"

namespace kestrum::application {

using model::CommandError;

std::expected<model::ReportArtifactReceipt, CommandError> write_job_report(const platform::DurablePorts& ports,
                                                                           const platform::Path& job_reports_root,
                                                                           const ReportName& name,
                                                                           const model::JobReportExportRequest& request,
                                                                           const pdf::ReportFontCell& font) {
  // One kind of result is enough: a request with an empty manual list but a workflow result
  // passes. The error is recoverable, since the same export can go ahead once one of the four has
  // been run.
  if (!request.inspection_result && request.manual_measurement_results.empty() && !request.auto_measurement_result &&
      !request.workflow_result) {
    return std::unexpected(CommandError::make_recoverable(
        "job_report_empty", "Run Inspection, Manual Measurement, Auto Measurement, or Workflow before exporting a Job Report."));
  }
  const platform::Path folder = job_reports_root / name.report_id;
  if (auto made = create_report_directory(ports.file_system, folder); !made) {
    return std::unexpected(report_io_error("job_report_directory_failed", "create Job Report directory", folder,
                                           made.error().error.message));
  }

  model::ReportArtifactReceipt receipt;
  receipt.report_id = name.report_id;
  receipt.created_at_ms = name.created_at_ms;
  receipt.output_folder = report_path_text(folder);

  if (request.include_csv) {
    const platform::Path csv = folder / "job_results.csv";
    KESTRUM_RETURN_IF_FAILED(write_report_file_atomically(
        ports, csv, std::string_view(base::prepend_utf8_bom(build_job_results_csv(request))), "job_report_csv"));
    receipt.csv_path = report_path_text(csv);
  }
  if (request.include_pdf) {
    // The PDF is rendered completely in memory before its file is touched, so a rendering error is
    // passed on with no new PDF in the folder, while a CSV published above remains. The bytes
    // belong to this local result, which outlives the view handed to the write.
    auto pdf = render_report_pdf({"KESTRUM Unified Job Report", build_job_report_lines(request), std::nullopt}, font);
    if (!pdf) return std::unexpected(std::move(pdf.error()));
    const platform::Path pdf_path = folder / "job_report.pdf";
    KESTRUM_RETURN_IF_FAILED(write_report_file_atomically(ports, pdf_path, std::string_view(*pdf), "job_report_pdf"));
    receipt.pdf_path = report_path_text(pdf_path);
  }

  const platform::Path json = folder / "job_report.json";
  // Filled in ahead of the write because the document below carries the receipt, and with it the
  // path of the JSON itself.
  receipt.result_json_path = report_path_text(json);
  const model::JobReportDocument document{model::kReportSchemaVersion, name.report_id, name.created_at_ms, request,
                                          receipt};
  // The kind becomes the start of the error code, which tells the outputs apart:
  // "job_report_write_failed" concerns the JSON, "job_report_pdf_write_failed" the PDF.
  KESTRUM_RETURN_IF_FAILED(write_report_result_json(ports, json, document, "job_report"));
  return receipt;
}

}  // namespace kestrum::application
