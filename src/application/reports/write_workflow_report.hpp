// Writes a workflow run's report straight into its run folder: "current_raw.jpg" always;
// "reference_raw.jpg" with a reference frame; with annotated images, "reference_annotated.jpg"
// (a reference and an inspection: ROI outlines in decision colours) and
// "workflow_annotated.jpg" (NG highlight, aligned outlines and the tools' geometry), both
// reduced to at most 1920 pixels on the longer side; "workflow_results.csv" and
// "workflow_report.pdf" when asked, the PDF showing the annotated picture when this call made
// one and the raw frame otherwise. The run result is only read. The first failure ends the
// call with its error; what was published before it stays, and no receipt is answered.
//
// Usage (the run's report task, on a blocking worker):
//   auto receipt = write_workflow_report(ports, run_folder, result,
//                                        {frame_rgb, width, height, reference_rgb},
//                                        {.include_pdf = true, .include_csv = true}, now_ms);
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "model/command_error.hpp"
#include "model/report.hpp"
#include "model/workflow.hpp"
#include "pdf/report_font_cell.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

inline constexpr std::string_view kWorkflowReportTitle = "KESTRUM Workflow Report";
inline constexpr std::string_view kWorkflowCsvKind = "workflow_csv";
inline constexpr std::string_view kWorkflowPdfKind = "workflow_pdf";

struct WorkflowReportFrames {
  std::span<const std::uint8_t> current_rgb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The recipe's reference, of the current frame's size; none without one.
  std::optional<std::span<const std::uint8_t>> reference_rgb;
};

struct WorkflowReportOutputs {
  bool include_pdf = false;
  bool include_csv = false;
  bool include_annotated_image = false;
};

std::expected<model::ReportArtifactReceipt, model::CommandError> write_workflow_report(
    const platform::DurablePorts& ports, const platform::Path& run_folder, const model::WorkflowRunResult& run,
    const WorkflowReportFrames& frames, WorkflowReportOutputs outputs, std::uint64_t created_at_ms,
    const pdf::ReportFontCell& font = pdf::embedded_report_font_cell());

}  // namespace kestrum::application
