// Each file is published as soon as it is made, so a failure later keeps what came before;
// the result JSON comes last and marks a folder as complete.
#include "application/reports/write_inspection_report.hpp"

#include "application/reports/build_inspection_report_text.hpp"
#include "application/reports/check_report_frame_size.hpp"
#include "application/reports/publish_report_pdf.hpp"
#include "application/reports/report_io_error.hpp"
#include "application/reports/report_path_text.hpp"
#include "application/reports/return_if_failed.hpp"
#include "application/reports/write_report_jpeg.hpp"
#include "application/reports/write_report_result_json.hpp"
#include "base/csv_report_row.hpp"
#include "base/trim_white_space.hpp"
#include "domain/drawing/build_difference_highlight.hpp"
#include "domain/drawing/draw_roi_decision_outlines.hpp"

namespace kestrum::application {

using model::CommandError;

// The steps depend on their order: frames are checked, the folder is made, then pictures, CSV, PDF
// and JSON follow. The path of a picture, CSV or PDF enters the receipt after that file is
// published, and an output that was not asked for leaves its path as the new receipt had it. On a
// failure the caller gets the error alone, without the partly filled receipt.
std::expected<model::ReportArtifactReceipt, CommandError> write_inspection_report(
    const platform::DurablePorts& ports, const platform::Path& inspections_root, const ReportName& name,
    const model::InspectionReportExportRequest& record, std::span<const std::uint8_t> current_rgb,
    std::span<const std::uint8_t> reference_rgb, const pdf::ReportFontCell& font) {
  const model::ReferenceInspectionResult& result = record.result;
  const std::uint32_t width = result.frame_size.width;
  const std::uint32_t height = result.frame_size.height;
  // Both frames are held against the one size of the result, and this happens before the folder is
  // made, so a buffer of the wrong length leaves nothing on disk.
  KESTRUM_RETURN_IF_FAILED(check_report_frame_size(current_rgb.size(), width, height));
  KESTRUM_RETURN_IF_FAILED(check_report_frame_size(reference_rgb.size(), width, height));

  const platform::Path folder = inspections_root / name.report_id;
  if (auto made = create_report_directory(ports.file_system, folder); !made) {
    return std::unexpected(report_io_error("inspection_report_directory_failed", "create inspection report directory",
                                           folder, made.error().error.message));
  }

  model::ReportArtifactReceipt receipt;
  receipt.report_id = name.report_id;
  receipt.created_at_ms = name.created_at_ms;
  receipt.output_folder = report_path_text(folder);

  const platform::Path current_raw = folder / "current_raw.jpg";
  const platform::Path reference_raw = folder / "reference_raw.jpg";
  KESTRUM_RETURN_IF_FAILED(write_rgb_frame_report_jpeg(ports, current_raw, current_rgb, width, height));
  receipt.current_raw_image_path = report_path_text(current_raw);
  KESTRUM_RETURN_IF_FAILED(write_rgb_frame_report_jpeg(ports, reference_raw, reference_rgb, width, height));
  receipt.reference_raw_image_path = report_path_text(reference_raw);

  // The PDF gets the raw current frame unless the highlight below is published and takes its
  // place. Either way the path names a picture that is already in the folder when the PDF step
  // runs.
  platform::Path pdf_image = current_raw;
  if (record.include_annotated_image) {
    auto reference_image = rgb_frame_to_report_image(reference_rgb, width, height);
    if (!reference_image) return std::unexpected(std::move(reference_image.error()));
    // The reference is outlined at the ROI positions themselves, while the current frame further
    // down uses the aligned placement, so the two calls must not share one placement value.
    domain::draw_roi_decision_outlines(*reference_image, result, domain::OutlinePlacement::roi);
    auto current_image = rgb_frame_to_report_image(current_rgb, width, height);
    if (!current_image) return std::unexpected(std::move(current_image.error()));
    // The comparison takes the two raw spans, not the drawn images, so the outlines already on the
    // reference image cannot count as differences. It runs before the outlines are drawn on the
    // current image, which leaves them on top of the red pixels.
    KESTRUM_RETURN_IF_FAILED(domain::build_difference_highlight(*current_image, current_rgb, reference_rgb, result));
    domain::draw_roi_decision_outlines(*current_image, result, domain::OutlinePlacement::aligned);

    const platform::Path reference_annotated = folder / "reference_annotated.jpg";
    const platform::Path highlight = folder / "difference_highlight.jpg";
    KESTRUM_RETURN_IF_FAILED(write_image_report_jpeg(ports, reference_annotated, *reference_image));
    receipt.reference_annotated_image_path = report_path_text(reference_annotated);
    KESTRUM_RETURN_IF_FAILED(write_image_report_jpeg(ports, highlight, *current_image));
    receipt.annotated_image_path = report_path_text(highlight);
    pdf_image = highlight;
  }

  if (record.include_csv) {
    const platform::Path csv = folder / "inspection_results.csv";
    // The view points into a temporary that lives until the whole write has returned, so the bytes
    // stay valid without a named variable.
    KESTRUM_RETURN_IF_FAILED(write_report_file_atomically(
        ports, csv, std::string_view(base::prepend_utf8_bom(build_inspection_results_csv(name.report_id, record))),
        "inspection_csv"));
    receipt.csv_path = report_path_text(csv);
  }

  if (record.include_pdf) {
    const platform::Path pdf_path = folder / "inspection_report.pdf";
    // The braced values sit inside the call's own parentheses, so the macro still sees a single
    // argument despite the commas.
    KESTRUM_RETURN_IF_FAILED(publish_report_pdf(
        ports, pdf_path, {kInspectionReportTitle, build_inspection_report_lines(record), pdf_image, model::Size{width, height}},
        "inspection_pdf", font));
    receipt.pdf_path = report_path_text(pdf_path);
  }

  const platform::Path json = folder / "inspection_result.json";
  // Unlike the other paths this one is set before its file exists: the document below includes the
  // receipt, and the JSON would otherwise lack its own path. If the write fails, the receipt is
  // not returned.
  receipt.result_json_path = report_path_text(json);
  // The values are matched by position, so the order here must follow the document type. Project
  // name and frame source are both strings, and swapping them would still compile. White space is
  // trimmed for the document alone; the CSV and PDF builders receive the record as it came.
  const model::InspectionResultDocument document{model::kReportSchemaVersion,
                                                 name.report_id,
                                                 name.created_at_ms,
                                                 std::string(base::trim_white_space(record.project_name)),
                                                 std::string(base::trim_white_space(record.frame_source)),
                                                 record.reference,
                                                 result,
                                                 receipt};
  KESTRUM_RETURN_IF_FAILED(write_report_result_json(ports, json, document, "inspection_result"));
  return receipt;
}

}  // namespace kestrum::application
