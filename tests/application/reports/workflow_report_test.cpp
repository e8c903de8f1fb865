// The workflow report writer on runs built in code: the files of each flag set with and
// without a reference and what the receipt names, the results table and the PDF lines of a
// run with every block and of one with none, the PDF read back by qpdf and poppler with its
// picture at the size of the published JPEG, the refusals that stop the writer after the raw
// frame, and a failure at each file in turn, which keeps the files before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "application/reports/build_workflow_report_text.hpp"
#include "application/reports/report_fixture.hpp"
#include "application/reports/write_workflow_report.hpp"
#include "base/csv_report_row.hpp"
#include "base/format_fixed.hpp"
#include "base/trim_white_space.hpp"
#include "pdf/pdf_tools.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "records/auto_measurement_results.hpp"
#include "records/inspection.hpp"
#include "records/recipe_validation.hpp"

namespace kestrum::application {
namespace {

using platform::FsOperation;
using platform::Path;
using platform::testing::list_names;
using platform::testing::read_file;
using testing::frame_with_block;
using testing::grey_frame;
using testing::kHeight;
using testing::kWidth;
using G = model::AutoMeasurementGeometry;
using Status = model::AutoMeasurementResultStatus;

// The two outputs treat this differently: the table leaves the cell empty, while the PDF lines
// print "NaN".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The message is optional: a step without one gets an empty cell in the table and a line ending in
// an empty field in the PDF.
model::WorkflowStepRunResult step(std::uint32_t index, std::string name, model::WorkflowStepStatus status,
                                  std::optional<std::string> message, std::vector<std::string> details = {}) {
  model::WorkflowStepRunResult s;
  s.step_index = index;
  s.step_name = std::move(name);
  s.status = status;
  s.started_at_ms = 1700000000000;
  s.message = std::move(message);
  s.detail_lines = std::move(details);
  return s;
}

// The number is kept at full precision; each output rounds it in its own way, to two decimals in
// the table and four in the PDF lines.
model::AutoMeasurementValue value(std::string label, double v, std::string unit) {
  model::AutoMeasurementValue out;
  out.label = std::move(label);
  out.value = v;
  out.unit = std::move(unit);
  return out;
}

model::AutoMeasurementToolResult tool(std::string id, std::string name, Status status, std::string message,
                                      std::vector<model::AutoMeasurementValue> values, G geometry) {
  model::AutoMeasurementToolResult t;
  t.tool_id = std::move(id);
  t.tool_name = std::move(name);
  t.status = status;
  t.message = std::move(message);
  t.values = std::move(values);
  t.geometry = std::move(geometry);
  return t;
}

// The bare run: steps and validation only.
model::WorkflowRunResult bare_run() {
  using S = model::WorkflowStepStatus;
  model::WorkflowRunResult run;
  run.operation_id = run.run_id = "0b9e6a52-7c1d-4e8f-9a3b-5d2c1e0f4a6b";
  // The comma and the quotes make every table row quote its recipe cell, and the last two
  // characters check UTF-8 through to the PDF text.
  run.recipe_name = "Line 3, \"cap\" 检测";
  run.recipe_revision = 7;
  run.frame_source = "Synthetic camera";
  run.configuration_fingerprint = std::string(64, 'd');
  run.overall_status = model::WorkflowRunStatus::Failed;
  // The run already names its result JSON. The report writer copies this path into the receipt and
  // does not create the file.
  run.result_json_path = "/runs/1700000000000_" + run.run_id + "/workflow_run_result.json";
  // Index 10 beside 1 and 2 shows the padding to two digits in the PDF lines, where the table
  // writes plain numbers. The detail "line, two" puts a comma inside a JSON cell.
  run.step_results = {step(1, "Validate Recipe", S::Warning, "Warning", {"1 warning", "line, two"}),
                      step(2, "Capture Current Frame", S::Passed, std::nullopt),
                      step(10, "Save Workflow Result", S::Passed, "Saved to /runs/x")};
  run.validation_result.severity = model::RecipeValidationSeverity::Warning;
  run.validation_result.summary_lines = {"One finding."};
  // Only the first issue has advice, so only that one gets an indented "Next:" line.
  run.validation_result.issues = {
      {model::RecipeValidationSeverity::Warning, model::RecipeValidationCategory::Calibration, "calibration_missing",
       "No calibration is stored.", std::string("Calibrate the camera.")},
      {model::RecipeValidationSeverity::Passed, model::RecipeValidationCategory::Report, "report_ok", "Report set.",
       std::nullopt}};
  return run;
}

// Every block: preview, a real inspection with an NG ROI, tools of each geometry kind.
model::WorkflowRunResult full_run(const std::vector<std::uint8_t>& reference, const std::vector<std::uint8_t>& current) {
  model::WorkflowRunResult run = bare_run();
  // Adds the "Error:" line to the PDF and the workflow-error row at the end of the table.
  run.error_message = "Inspection found an NG region.";
  model::RecipeExecutionPreview preview;
  preview.severity = model::RecipeExecutionPreviewSeverity::Warning;
  preview.summary_lines = {"4 steps."};
  model::RecipeExecutionPreviewStep inspect;
  inspect.step_index = 2;
  inspect.title = "Inspect";
  inspect.detail_lines = {"2 ROI"};
  // The step is ready while the whole preview is at warning, so a mix-up of the two severities
  // would show in the output.
  inspect.severity = model::RecipeExecutionPreviewSeverity::Ready;
  inspect.status_text = "Ready to inspect";
  preview.steps = {inspect};
  run.execution_preview = preview;

  // Taken from the engine, so the Slot ROI really has 25 percent of its pixels changed. The frames
  // must be full size when this runs.
  model::ReferenceInspectionResult inspection = testing::inspection_record(reference, current).result;
  // Index 1 is the Edge ROI. It stays ok while its number and reason are replaced, which gives a
  // row with an empty value and a message.
  inspection.roi_results[1].difference_percent = kNaN;
  inspection.roi_results[1].failure_reason = "too dark";
  run.inspection_result = inspection;

  G::EdgePair pair;
  // Only the first edge is set; the second keeps its default.
  pair.first_edge = model::AutoMeasurementCandidateLine{3, 2, 3, 20, 90, 1};
  model::AutoMeasurementBatchResult measured;
  // The counts are typed in and have to agree with the list below: Gap and Pad were measured, one
  // ok and one ng, and Hole is the error.
  measured.tool_count = 3;
  measured.measured_count = 2;
  measured.ok_count = 1;
  measured.ng_count = 1;
  measured.error_count = 1;
  // One tool for each case of the table: several values including a negative and a NaN, no values
  // at all, and a plain zero that must print as 0.00 and not as an empty cell.
  measured.results = {
      tool("t1", "Gap", Status::Ok, "In tolerance.",
           {value("Width", 12.5, "mm"), value("Left", -3.14159, "px"), value("Angle", kNaN, "deg")}, G{pair}),
      tool("t2", "Hole", Status::Error, "No circle found.", {}, G{G::Circle{16, 12, 5, {}}}),
      tool("t3", "Pad", Status::Ng, "Too wide.", {value("Size", 0, "mm")}, G{G::Rectangle{4, 4, 28, 20}}),
  };
  run.auto_measurement_result = measured;
  return run;
}

// Uses the program's own row builder, so the tests here check which cells are written and in what
// order; the quoting itself is taken as given.
std::string row(std::vector<std::string> cells) { return base::csv_report_row(cells); }

TEST(WorkflowReportText, TheTableHasTheRowsOfEveryBlockInOrder) {
  const auto reference = grey_frame(100);
  const auto current = frame_with_block();
  const model::WorkflowRunResult run = full_run(reference, current);
  const std::string id = run.run_id, recipe = run.recipe_name, status = "failed";
  // Run id, recipe name and run status are the same in every row, so the lambda adds them and the
  // lines below give only what varies. The fourth column is the status of the run, the seventh
  // that of the item.
  auto line = [&](std::string section, std::string item_id, std::string item_name, std::string item_status,
                  std::string v, std::string unit, std::string message, std::string details) {
    return row({section, id, recipe, status, item_id, item_name, item_status, v, unit, message, details});
  };
  const auto& rois = run.inspection_result->roi_results;
  const auto& tools = run.auto_measurement_result->results;
  const auto& issues = run.validation_result.issues;
  // A tool gets one row per value, each with the same JSON of the whole tool: Gap takes three,
  // with -3.14159 written as -3.14. A tool without values, like Hole, still gets one row. Summary
  // rows have no item id and carry the severity of their block. An absent number, as for Edge,
  // keeps its unit.
  const std::string expected =
      row({"Section", "RunId", "RecipeName", "WorkflowStatus", "ItemId", "ItemName", "Status", "Value", "Unit",
           "Message", "DetailsJson"}) +
      line("workflow-step", "1", "Validate Recipe", "warning", "", "", "Warning", R"(["1 warning","line, two"])") +
      line("workflow-step", "2", "Capture Current Frame", "passed", "", "", "", "[]") +
      line("workflow-step", "10", "Save Workflow Result", "passed", "", "", "Saved to /runs/x", "[]") +
      line("inspection-roi", "slot", "Slot", "ng", "25.00", "%", "", records::to_json(rois[0])) +
      line("inspection-roi", "edge", "Edge", "ok", "", "%", "too dark", records::to_json(rois[1])) +
      line("auto-measurement", "t1", "Gap / Width", "ok", "12.50", "mm", "In tolerance.", records::to_json(tools[0])) +
      line("auto-measurement", "t1", "Gap / Left", "ok", "-3.14", "px", "In tolerance.", records::to_json(tools[0])) +
      line("auto-measurement", "t1", "Gap / Angle", "ok", "", "deg", "In tolerance.", records::to_json(tools[0])) +
      line("auto-measurement", "t2", "Hole", "error", "", "", "No circle found.", records::to_json(tools[1])) +
      line("auto-measurement", "t3", "Pad / Size", "ng", "0.00", "mm", "Too wide.", records::to_json(tools[2])) +
      line("workflow-validation", "calibration_missing", "calibration", "warning", "", "", "No calibration is stored.",
           records::to_json(issues[0])) +
      line("workflow-validation", "report_ok", "report", "passed", "", "", "Report set.", records::to_json(issues[1])) +
      line("workflow-validation", "", "summary", "warning", "", "", "One finding.", "") +
      line("workflow-preview", "2", "Inspect", "ready", "", "", "Ready to inspect", R"(["2 ROI"])") +
      line("workflow-preview", "", "summary", "warning", "", "", "4 steps.", "") +
      line("workflow-error", "", "", "", "", "", "Inspection found an NG region.", "");
  // The "25.00" above is a literal, while the number comes from the engine: 16 changed pixels of
  // 64. A change in the engine stops the test here, before the long text comparison.
  ASSERT_EQ(rois[0].difference_percent, 25.0);
  EXPECT_EQ(build_workflow_results_csv(run), expected);

  // Without the optional blocks only steps and validation remain.
  const std::string bare = build_workflow_results_csv(bare_run());
  std::vector<std::string> sections;
  std::istringstream rows(bare);
  // Reading line by line works because no cell of the bare run contains a line break, and the
  // section is the text before the first comma.
  for (std::string text; std::getline(rows, text);) sections.push_back(text.substr(0, text.find(',')));
  // Two issues and one summary line make the three validation rows.
  EXPECT_EQ(sections, (std::vector<std::string>{"Section", "workflow-step", "workflow-step", "workflow-step",
                                                "workflow-validation", "workflow-validation", "workflow-validation"}));
}

// Both line tests share this list: the bare run must give exactly these lines, and the full run
// gives them with additions. Details are indented by four blanks, and step 2 has no message, so
// its line ends after the last bar.
const std::vector<std::string> kBareLines{
    "Run ID: 0b9e6a52-7c1d-4e8f-9a3b-5d2c1e0f4a6b",
    "Recipe: Line 3, \"cap\" 检测 | revision 7",
    "Frame source: Synthetic camera",
    "Overall status: failed",
    "Configuration fingerprint: " + std::string(64, 'd'),
    "",
    "Workflow steps",
    "01 Validate Recipe | warning | Warning",
    "    1 warning",
    "    line, two",
    "02 Capture Current Frame | passed | ",
    "10 Save Workflow Result | passed | Saved to /runs/x",
    "",
    "Validation: warning",
    "One finding.",
    "warning [calibration] calibration_missing: No calibration is stored.",
    "    Next: Calibrate the camera.",
    "passed [report] report_ok: Report set.",
};

TEST(WorkflowReportText, ThePdfLinesFollowTheRunAndLeaveOutTheBlocksItLacks) {
  EXPECT_EQ(build_workflow_report_lines(bare_run()), kBareLines);

  const model::WorkflowRunResult run = full_run(grey_frame(100), frame_with_block());
  std::vector<std::string> expected = kBareLines;
  // Position 5 is the blank line after the fingerprint, so the error lands directly below the
  // fingerprint and above that blank line.
  expected.insert(expected.begin() + 5, "Error: Inspection found an NG region.");
  // The optional blocks follow the validation, each opened by a blank line. Inspection figures
  // have three decimals and measured values four, so -3.14159 reads -3.1416. The overall
  // difference is taken from the run because the engine computes it. Hole has no values and leaves
  // an empty field between two bars.
  const std::vector<std::string> blocks{
      "",
      "Execution preview: warning",
      "4 steps.",
      "02 Inspect | ready | Ready to inspect",
      "    2 ROI",
      "",
      "Inspection",
      "ng | 2 ROI | 1 NG | 0 failed | " + base::format_fixed(run.inspection_result->difference_percent, 3) + "% difference",
      "Slot | ng | 25.000% | ",
      "Edge | ok | NaN% | too dark",
      "",
      "Auto Measurement",
      "3 tools | 2 measured | 1 OK | 1 NG | 0 warning | 1 error",
      "Gap | ok | Width 12.5000 mm | Left -3.1416 px | Angle NaN deg | In tolerance.",
      "Hole | error |  | No circle found.",
      "Pad | ng | Size 0.0000 mm | Too wide.",
  };
  expected.insert(expected.end(), blocks.begin(), blocks.end());
  EXPECT_EQ(build_workflow_report_lines(run), expected);
}

// Unlike the two other writers, this one is handed the complete run folder instead of a root and a
// name, so tests change folder to separate their cases.
class WorkflowReport : public ::testing::Test {
 protected:
  // Without a file system the real one is used; a test that needs a failure passes its own
  // wrapper.
  std::expected<model::ReportArtifactReceipt, model::CommandError> write(
      const model::WorkflowRunResult& run, WorkflowReportOutputs outputs, bool with_reference,
      platform::FileSystem* file_system = nullptr) {
    WorkflowReportFrames frames{current, kWidth, kHeight, std::nullopt};
    // The span only points at the member, so reference must not be resized while the writer runs.
    // Leaving it unset means that the run has no reference, which is different from an empty one.
    if (with_reference) frames.reference_rgb = std::span<const std::uint8_t>(reference);
    platform::DurablePorts used{file_system ? *file_system : posix, uuids};
    // The time is an argument of its own and differs from the one in the folder name, so the
    // receipt check shows where it comes from.
    return write_workflow_report(used, folder, run, frames, outputs, 1700000000456);
  }

  platform::testing::TempDir temp;
  Path folder = temp.path() / "WorkflowRuns" / "1700000000000_0b9e6a52-7c1d-4e8f-9a3b-5d2c1e0f4a6b";
  platform::PosixFileSystem posix;
  platform::SequenceUuidSource uuids;
  std::vector<std::uint8_t> reference = grey_frame(100);
  std::vector<std::uint8_t> current = frame_with_block();
};

TEST_F(WorkflowReport, TheRunFolderHoldsTheFilesOfItsFlagsAndTheReceiptNamesThem) {
  struct Case {
    const char* name;
    WorkflowReportOutputs outputs;
    bool reference, inspection;
    std::vector<std::string> files;
  };
  // The three flags stand for PDF, table and annotated picture, in this order. A given reference
  // is published as raw frame even when nothing is asked for. The annotated reference needs three
  // things together: the annotated flag, a reference and an inspection. The last case has an NG
  // ROI and no reference, and is accepted because no annotated picture is wanted.
  const Case cases[] = {
      {"nothing asked", {}, false, true, {"current_raw.jpg"}},
      {"nothing asked, with a reference", {}, true, true, {"current_raw.jpg", "reference_raw.jpg"}},
      {"annotated without reference or inspection", {false, false, true}, false, false,
       {"current_raw.jpg", "workflow_annotated.jpg"}},
      {"annotated with a reference but no inspection", {false, false, true}, true, false,
       {"current_raw.jpg", "reference_raw.jpg", "workflow_annotated.jpg"}},
      {"everything", {true, true, true}, true, true,
       {"current_raw.jpg", "reference_annotated.jpg", "reference_raw.jpg", "workflow_annotated.jpg",
        "workflow_report.pdf", "workflow_results.csv"}},
      {"table and PDF of the raw frame", {true, true, false}, false, true,
       {"current_raw.jpg", "workflow_report.pdf", "workflow_results.csv"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder = temp.path() / "WorkflowRuns" / ("1700000000000_run" + std::to_string(n++));
    model::WorkflowRunResult run = full_run(reference, current);
    // Removing the block afterwards leaves the rest of the run as it is, so the case differs only
    // in the inspection.
    if (!c.inspection) run.inspection_result.reset();
    auto receipt = write(run, c.outputs, c.reference);
    ASSERT_TRUE(receipt) << receipt.error().message;
    EXPECT_EQ(list_names(folder), c.files);
    const std::string base = folder.string() + "/";
    auto named = [&](const char* file) {
      // Binary search needs the file lists in sorted order, which the comparison with list_names
      // requires anyway. A file outside the list must have no path in the receipt.
      return std::ranges::binary_search(c.files, std::string(file)) ? std::optional(base + file) : std::nullopt;
    };
    EXPECT_EQ(receipt->schema_version, 1u);
    EXPECT_EQ(receipt->report_id, run.run_id);
    EXPECT_EQ(receipt->created_at_ms, 1700000000456u);
    EXPECT_EQ(receipt->output_folder, folder.string());
    // Equals the path stored in the run, which lies outside this folder, so it was copied and not
    // built from the folder.
    EXPECT_EQ(receipt->result_json_path, run.result_json_path);
    EXPECT_EQ(receipt->current_raw_image_path, base + "current_raw.jpg");
    EXPECT_EQ(receipt->reference_raw_image_path, named("reference_raw.jpg"));
    EXPECT_EQ(receipt->reference_annotated_image_path, named("reference_annotated.jpg"));
    EXPECT_EQ(receipt->annotated_image_path, named("workflow_annotated.jpg"));
    EXPECT_EQ(receipt->csv_path, named("workflow_results.csv"));
    EXPECT_EQ(receipt->pdf_path, named("workflow_report.pdf"));
    if (c.outputs.include_csv) {
      const std::string csv = read_file(folder / "workflow_results.csv").value_or("");
      // The whole file is the byte order mark followed by the builder's text, so the content
      // checks made on the builder hold for the file too.
      EXPECT_EQ(csv, "\xEF\xBB\xBF" + build_workflow_results_csv(run));
    }
  }
}

TEST_F(WorkflowReport, ThePdfReadsBackWithItsLinesInOrderAndThePictureAsPublished) {
  for (bool annotated : {true, false}) {
    SCOPED_TRACE(annotated);
    folder = temp.path() / "WorkflowRuns" / (annotated ? "1_a" : "1_b");
    const model::WorkflowRunResult run = full_run(reference, current);
    // The reference is passed in both rounds, since the run has an NG ROI and the annotated round
    // would be refused without it.
    ASSERT_TRUE(write(run, {true, false, annotated}, true));
    const Path pdf = folder / "workflow_report.pdf";
    const std::vector<std::string> lines = build_workflow_report_lines(run);
    // Compared as the text extraction gives them: no blanks at either end, one between words.
    std::vector<std::string> texts;
    for (const std::string& l : lines) {
      std::string text(base::trim_white_space(l));
      // Removes one blank per step until no pair is left: the empty field of Hole, "|  |", becomes
      // "| |". Lines that were blank are dropped, as there is no text to find for them.
      for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
      if (!text.empty()) texts.push_back(std::move(text));
    }
    // The lines fill the first page; the picture has a page of its own.
    pdf::testing::expect_readable_pdf(pdf, {2, std::pair{kWidth, kHeight}, texts});
    const std::string bytes = read_file(pdf).value_or("");
    const std::string shown = read_file(folder / (annotated ? "workflow_annotated.jpg" : "current_raw.jpg")).value_or("x");
    EXPECT_NE(bytes.find(shown), std::string::npos);

    // pdftotext gives the texts back in the order of the lines.
    const auto text = pdf::testing::run_tool("pdftotext", {"-enc", "UTF-8", pdf.string(), "-"}, pdf);
    std::size_t at = 0;
    for (const std::string& wanted : texts) {
      const std::size_t found = text.out.find(wanted, at);
      ASSERT_NE(found, std::string::npos) << wanted << " after " << at;
      // The next search starts at this hit, so a line that came earlier in the page text than its
      // predecessor would not be found.
      at = found;
    }
  }
}

TEST_F(WorkflowReport, ALargeFrameIsReducedInTheAnnotatedPictureAndThePdfShowsItAtItsOwnSize) {
  constexpr std::uint32_t kWide = 2400, kLow = 8;
  // A very wide and flat frame passes the reduction with little data: 2400 * 8 * 3 = 57600 bytes.
  current.assign(std::size_t{kWide} * kLow * 3, 120);
  model::WorkflowRunResult run = bare_run();
  // Built here because the write helper fixes the size at 32 x 24.
  WorkflowReportFrames frames{current, kWide, kLow, std::nullopt};
  ASSERT_TRUE(write_workflow_report({posix, uuids}, folder, run, frames, {true, false, true}, 1));
  const Path pdf = folder / "workflow_report.pdf";
  const auto images = pdf::testing::run_tool("pdfimages", {"-list", pdf.string()}, pdf);
  const auto rows = pdf::testing::listing_rows(images.out);
  // A single row means that the PDF holds one picture, so the size read below is that of the
  // annotated frame.
  ASSERT_EQ(rows.size(), 1u) << images.out;
  std::istringstream image(rows[0]);
  std::string page, number, type, width, height;
  // The listing begins with page, number and type; they are read only to reach width and height.
  image >> page >> number >> type >> width >> height;
  // Both sides shrink by the same factor of 0.8: 2400 becomes 1920, and 8 becomes 6.4, cut to 6
  // whole pixels.
  EXPECT_EQ(width + "x" + height, "1920x6");
}

TEST_F(WorkflowReport, RefusalsAfterTheRawFrameKeepItAndWriteNothingElse) {
  struct Case {
    const char* name;
    bool reference;
    std::size_t reference_bytes;
    std::string code;
  };
  const Case cases[] = {
      {"an NG ROI inside the frame without a reference", false, 0, "inspection_reference_evidence_missing"},
      {"a reference of another size", true, std::size_t{kWidth} * kHeight * 3 - 3, "report_frame_invalid"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder = temp.path() / "WorkflowRuns" / ("2_" + std::to_string(n++));
    // The first case leaves the size alone. The second shortens the member for good, so it has to
    // be the last one that uses it.
    reference.resize(c.reference ? c.reference_bytes : reference.size());
    // The run is built from a new grey frame because the member may be too short for the engine by
    // now.
    auto refused = write(full_run(grey_frame(100), current), {true, true, true}, c.reference);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.code);
    // The raw frame is already published when these checks refuse, and it stays as a record of
    // what was seen.
    EXPECT_EQ(list_names(folder), std::vector<std::string>{"current_raw.jpg"});
  }
  // Done after the loop, which needs the full frame. The bare run has no inspection and no
  // reference is passed, so only the length of the current frame can cause the refusal.
  current.pop_back();
  auto short_frame = write(bare_run(), {}, false);
  ASSERT_FALSE(short_frame);
  EXPECT_EQ(short_frame.error().code, "report_frame_invalid");
}

TEST_F(WorkflowReport, AFailureAtEachFileKeepsTheFilesBeforeIt) {
  // Listed in the order the writer publishes them, which must match for n to pick the right file.
  // The result JSON is not among them, since the run brings its own.
  const std::vector<std::pair<std::string, std::string>> files{
      {"current_raw.jpg", "report_image"},         {"reference_raw.jpg", "report_image"},
      {"reference_annotated.jpg", "report_image"}, {"workflow_annotated.jpg", "report_image"},
      {"workflow_results.csv", "workflow_csv"},    {"workflow_report.pdf", "workflow_pdf"}};
  for (std::size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(files[n].first);
    folder = temp.path() / "WorkflowRuns" / ("3_" + std::to_string(n));
    platform::FaultInjectingFileSystem failing{posix};
    // The nth rename publishes the nth file, and the count starts at 1. With every flag on, a
    // reference and an inspection, all six files are due, so each round reaches its fault.
    failing.fail_at(FsOperation::rename, static_cast<int>(n) + 1);
    auto refused = write(full_run(reference, current), {true, true, true}, true, &failing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, files[n].second + "_write_failed");
    std::vector<std::string> kept;
    for (std::size_t k = 0; k < n; ++k) kept.push_back(files[k].first);
    std::ranges::sort(kept);
    // An exact match also rules out a leftover temporary file from the failed rename.
    EXPECT_EQ(list_names(folder), kept);
  }
}

}  // namespace
}  // namespace kestrum::application
