// Each file is published as soon as it is made, so a failure later keeps what came before; the
// run folder is flushed once, after the last file, before the receipt that names them is
// answered (the commit journals it and the result manifest records their hashes).
// Each picture is built once and drawn on in place; the annotated ones are reduced before
// encoding, the raw frames are encoded at full size.
#include "application/reports/write_workflow_report.hpp"

#include "application/reports/build_workflow_report_text.hpp"
#include "application/reports/check_report_frame_size.hpp"
#include "application/reports/publish_report_pdf.hpp"
#include "application/reports/report_path_text.hpp"
#include "application/reports/return_if_failed.hpp"
#include "application/reports/write_report_file_atomically.hpp"
#include "application/reports/write_report_jpeg.hpp"
#include "base/csv_report_row.hpp"
#include "domain/drawing/build_difference_highlight.hpp"
#include "domain/drawing/downscale_evidence_image.hpp"
#include "domain/drawing/draw_auto_measurement_geometry.hpp"
#include "domain/drawing/draw_roi_decision_outlines.hpp"

namespace kestrum::application {

using model::CommandError;

// Writes a run's pictures, CSV and PDF into the run folder one after another and notes each path
// in the receipt once its file is written. Each write leaves the folder flush to this function,
// which owes it at the end; the local published callback remembers the last file and its kind for
// that call. The PDF takes its picture from a file already in the folder, so the JPEG steps must
// come first. A failing step returns at once and the partly filled receipt is dropped.
std::expected<model::ReportArtifactReceipt, CommandError> write_workflow_report(
    const platform::DurablePorts& ports, const platform::Path& run_folder, const model::WorkflowRunResult& run,
    const WorkflowReportFrames& frames, WorkflowReportOutputs outputs, std::uint64_t created_at_ms,
    const pdf::ReportFontCell& font) {
  const std::uint32_t width = frames.width;
  const std::uint32_t height = frames.height;
  // Runs before the first write, so a frame whose byte count is refused for this width and height
  // leaves the folder untouched.
  KESTRUM_RETURN_IF_FAILED(check_report_frame_size(frames.current_rgb.size(), width, height));

  model::ReportArtifactReceipt receipt;
  receipt.report_id = run.run_id;
  receipt.created_at_ms = created_at_ms;
  receipt.output_folder = report_path_text(run_folder);
  receipt.result_json_path = run.result_json_path;

  constexpr ReportFolderFlush kByCaller = ReportFolderFlush::by_caller;
  // The raw current frame is published on every path that reaches the flush, so both are set by
  // then. last_kind is only a view, so the kinds passed in must outlive it.
  platform::Path last;
  std::string_view last_kind;
  const auto published = [&](const platform::Path& file, std::string_view kind) {
    last = file;
    last_kind = kind;
  };

  const platform::Path current_raw = run_folder / "current_raw.jpg";
  KESTRUM_RETURN_IF_FAILED(write_rgb_frame_report_jpeg(ports, current_raw, frames.current_rgb, width, height, kByCaller));
  published(current_raw, kReportImageKind);
  receipt.current_raw_image_path = report_path_text(current_raw);

  if (frames.reference_rgb) {
    const std::span<const std::uint8_t> reference = *frames.reference_rgb;
    // The reference has no size of its own and is held to the current frame's width and height. A
    // mismatch ends the call here, with current_raw.jpg already in the folder.
    KESTRUM_RETURN_IF_FAILED(check_report_frame_size(reference.size(), width, height));
    const platform::Path reference_raw = run_folder / "reference_raw.jpg";
    KESTRUM_RETURN_IF_FAILED(write_rgb_frame_report_jpeg(ports, reference_raw, reference, width, height, kByCaller));
    published(reference_raw, kReportImageKind);
    receipt.reference_raw_image_path = report_path_text(reference_raw);
    if (outputs.include_annotated_image && run.inspection_result) {
      auto image = rgb_frame_to_report_image(reference, width, height);
      if (!image) return std::unexpected(std::move(image.error()));
      // The reference takes the roi placement, the current frame further down the aligned one.
      // Drawing happens at full frame size and the reduction follows, so positions need no
      // scaling.
      domain::draw_roi_decision_outlines(*image, *run.inspection_result, domain::OutlinePlacement::roi);
      const platform::Path annotated = run_folder / "reference_annotated.jpg";
      KESTRUM_RETURN_IF_FAILED(
          write_image_report_jpeg(ports, annotated, domain::downscale_evidence_image(std::move(*image)), kByCaller));
      published(annotated, kReportImageKind);
      receipt.reference_annotated_image_path = report_path_text(annotated);
    }
  }

  platform::Path pdf_image = current_raw;
  if (outputs.include_annotated_image) {
    auto image = rgb_frame_to_report_image(frames.current_rgb, width, height);
    if (!image) return std::unexpected(std::move(image.error()));
    // Inspection and measurement results are drawn independently; with neither,
    // workflow_annotated.jpg is still written as the plain reduced frame.
    if (run.inspection_result) {
      // The highlight goes first so that the outlines and the tools' geometry are drawn over it.
      KESTRUM_RETURN_IF_FAILED(
          domain::build_difference_highlight(*image, frames.current_rgb, frames.reference_rgb, *run.inspection_result));
      domain::draw_roi_decision_outlines(*image, *run.inspection_result, domain::OutlinePlacement::aligned);
    }
    if (run.auto_measurement_result) {
      for (const auto& tool : run.auto_measurement_result->results) domain::draw_auto_measurement_geometry(*image, tool);
    }
    const platform::Path annotated = run_folder / "workflow_annotated.jpg";
    KESTRUM_RETURN_IF_FAILED(
        write_image_report_jpeg(ports, annotated, domain::downscale_evidence_image(std::move(*image)), kByCaller));
    published(annotated, kReportImageKind);
    receipt.annotated_image_path = report_path_text(annotated);
    // Switched only after the write succeeded, so the PDF step is not given a picture that failed
    // to be written.
    pdf_image = annotated;
  }

  if (outputs.include_csv) {
    const platform::Path csv = run_folder / "workflow_results.csv";
    // The byte order mark lets spreadsheet programs recognise the text as UTF-8.
    KESTRUM_RETURN_IF_FAILED(write_report_file_atomically(
        ports, csv, std::string_view(base::prepend_utf8_bom(build_workflow_results_csv(run))), kWorkflowCsvKind,
        kByCaller));
    published(csv, kWorkflowCsvKind);
    receipt.csv_path = report_path_text(csv);
  }

  if (outputs.include_pdf) {
    const platform::Path pdf_path = run_folder / "workflow_report.pdf";
    // The picture's size is read from its header: the annotated one was reduced.
    KESTRUM_RETURN_IF_FAILED(publish_report_pdf(
        ports, pdf_path, {kWorkflowReportTitle, build_workflow_report_lines(run), pdf_image, std::nullopt},
        kWorkflowPdfKind, font, kByCaller));
    published(pdf_path, kWorkflowPdfKind);
    receipt.pdf_path = report_path_text(pdf_path);
  }
  // A failure here returns an error and no receipt, although the requested files are already in
  // place.
  KESTRUM_RETURN_IF_FAILED(flush_report_folder(ports, run_folder, last, last_kind));
  return receipt;
}

}  // namespace kestrum::application
