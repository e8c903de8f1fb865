// Each file is published as soon as it is made, so a failure later keeps what came before;
// the result JSON comes last and marks a folder as complete.
#include "application/reports/write_measurement_report.hpp"

#include "application/reports/build_measurement_report_text.hpp"
#include "application/reports/check_report_frame_size.hpp"
#include "application/reports/publish_report_pdf.hpp"
#include "application/reports/report_io_error.hpp"
#include "application/reports/report_path_text.hpp"
#include "application/reports/return_if_failed.hpp"
#include "application/reports/write_report_jpeg.hpp"
#include "application/reports/write_report_result_json.hpp"
#include "base/csv_report_row.hpp"
#include "base/trim_white_space.hpp"
#include "domain/drawing/draw_manual_measurements.hpp"

namespace kestrum::application {

using model::CommandError;

// Works from one frame and the size stated in the record. The frame serves twice: encoded
// untouched as evidence, and, when annotations are asked for, turned into a separate image to draw
// on. Paths of the picture, CSV and PDF files are noted in the receipt once each file is
// published, so the receipt in the closing JSON lists no file that failed.
std::expected<model::ReportArtifactReceipt, CommandError> write_measurement_report(
    const platform::DurablePorts& ports, const platform::Path& measurements_root, const ReportName& name,
    const model::ManualMeasurementReportExportRequest& record, std::span<const std::uint8_t> frame_rgb,
    const pdf::ReportFontCell& font) {
  const std::uint32_t width = record.frame_size.width;
  const std::uint32_t height = record.frame_size.height;
  // Done before the folder is made, so a frame that does not match the recorded size is refused
  // without leaving an empty folder behind.
  KESTRUM_RETURN_IF_FAILED(check_report_frame_size(frame_rgb.size(), width, height));

  const platform::Path folder = measurements_root / name.report_id;
  // The error names the report folder as a whole, even when the step that failed concerned one of
  // its missing parents; the cause text comes from that step.
  if (auto made = create_report_directory(ports.file_system, folder); !made) {
    return std::unexpected(report_io_error("measurement_report_directory_failed",
                                           "create measurement report directory", folder, made.error().error.message));
  }

  model::ReportArtifactReceipt receipt;
  receipt.report_id = name.report_id;
  receipt.created_at_ms = name.created_at_ms;
  receipt.output_folder = report_path_text(folder);

  const platform::Path current_raw = folder / "current_raw.jpg";
  KESTRUM_RETURN_IF_FAILED(write_rgb_frame_report_jpeg(ports, current_raw, frame_rgb, width, height));
  receipt.current_raw_image_path = report_path_text(current_raw);

  // Starts as the raw picture so that a PDF without annotations still has an image, and changes to
  // the annotated one after that file is published.
  platform::Path pdf_image = current_raw;
  if (record.include_annotated_image) {
    auto image = rgb_frame_to_report_image(frame_rgb, width, height);
    if (!image) return std::unexpected(std::move(image.error()));
    // Draws into the image built just above. The frame span is read-only, so the raw evidence and
    // the annotated picture come from the same unchanged bytes.
    domain::draw_manual_measurements(*image, record.calibration, record.results);
    const platform::Path annotated = folder / "measurement_annotated.jpg";
    KESTRUM_RETURN_IF_FAILED(write_image_report_jpeg(ports, annotated, *image));
    receipt.annotated_image_path = report_path_text(annotated);
    pdf_image = annotated;
  }

  if (record.include_csv) {
    const platform::Path csv = folder / "measurement_results.csv";
    KESTRUM_RETURN_IF_FAILED(write_report_file_atomically(
        ports, csv, std::string_view(base::prepend_utf8_bom(build_measurement_results_csv(record))),
        "measurement_csv"));
    receipt.csv_path = report_path_text(csv);
  }

  // Has to stay below the picture steps, because it takes the path they settled on. The size
  // passed along is that of the frame and holds for both the raw and the annotated picture.
  if (record.include_pdf) {
    const platform::Path pdf_path = folder / "measurement_report.pdf";
    KESTRUM_RETURN_IF_FAILED(publish_report_pdf(
        ports, pdf_path, {kMeasurementReportTitle, build_measurement_report_lines(record), pdf_image, model::Size{width, height}},
        "measurement_pdf", font));
    receipt.pdf_path = report_path_text(pdf_path);
  }

  const platform::Path json = folder / "measurement_result.json";
  // The document built next includes the receipt, so the path of the JSON must be known before the
  // file is written.
  receipt.result_json_path = report_path_text(json);
  const model::MeasurementResultDocument document{model::kReportSchemaVersion,
                                                  name.report_id,
                                                  name.created_at_ms,
                                                  std::string(base::trim_white_space(record.project_name)),
                                                  std::string(base::trim_white_space(record.frame_source)),
                                                  record.frame_size,
                                                  record.calibration,
                                                  record.results,
                                                  receipt};
  KESTRUM_RETURN_IF_FAILED(write_report_result_json(ports, json, document, "measurement_result"));
  return receipt;
}

}  // namespace kestrum::application
