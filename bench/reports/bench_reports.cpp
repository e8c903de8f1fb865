// Report export timings on 1280 × 720 frames with four ROIs, Chinese project and ROI names and
// every file asked for: the whole export through the dispatcher from kept evidence into a
// temporary folder, then its parts apart (the four evidence JPEGs, the font subset, the rest
// of the PDF, the publication of the seven files) and the one-time font inflation. A page of
// 59 lines (Latin and 300 ideographs of GB 2312 level 1) gives the subset size.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <random>
#include <vector>

#include "app/dispatch/dispatcher.hpp"
#include "application/auto_measurement_exports/auto_measurement_csv.hpp"
#include "application/auto_measurement_exports/write_auto_measurement_export.hpp"
#include "application/reports/build_inspection_report_text.hpp"
#include "application/reports/build_workflow_report_text.hpp"
#include "application/reports/write_report_file_atomically.hpp"
#include "application/reports/write_workflow_report.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "camera_backend/jpeg/encode_report_jpeg.hpp"
#include "domain/drawing/report_image.hpp"
#include "domain/reference_inspection/run_reference_inspection.hpp"
#include "pdf/build_report_font_subset.hpp"
#include "pdf/report_font.hpp"
#include "pdf/write_pdf_report.hpp"
#include "records/inspection.hpp"
#include "records/reference.hpp"
#include "records/report.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestrum;

// The frame size shared by the scenes, the requests and the raw sizes passed to the encoders. One
// RGB frame is 1280 × 720 × 3 = 2,764,800 bytes, and buffers are sized from these two constants,
// so change them here and nowhere else.
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

// Draws a repeating grey texture with noise. The generator starts from the same seed on every call
// and is drawn once per pixel, defect or not, so scene(false) and scene(true) are identical
// outside the two defect rectangles.
std::vector<std::uint8_t> scene(bool with_defects) {
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  std::mt19937 rng(99);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // The background stays within 60 to 107 (60, plus 0 to 39 of pattern, plus 0 to 8 of noise),
      // so it fits a byte and lies at least 133 below the defect value of 240.
      int v = 60 + static_cast<int>((x / 8 + y / 6) % 40) + static_cast<int>(rng() % 9);
      // The bounds are strict: the first patch covers x 151 to 189 and y 151 to 179, the second x
      // 821 to 859 and y 421 to 469. They fall within the fixture's ROIs r1 and r3, so moving
      // either side changes what the inspection finds.
      if (with_defects && ((x > 150 && x < 190 && y > 150 && y < 180) || (x > 820 && x < 860 && y > 420 && y < 470))) {
        v = 240;
      }
      // The widening to size_t comes before the multiplication. For x = 2, y = 1 the offset is
      // (1280 + 2) * 3 = 3846.
      std::uint8_t* p = rgb.data() + (std::size_t{y} * kWidth + x) * 3;
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(v);
    }
  }
  return rgb;
}

// Holds the two frames, a finished inspection request and the temporary folder that the benchmarks
// write under. The member initialisers render both frames before the constructor body runs the
// inspection on them.
struct Fixture {
  // The process id keeps two runs at the same time out of each other's folder, which matters
  // because the destructor deletes the whole tree.
  fs::path root = fs::temp_directory_path() / ("kestrum-bench-reports-" + std::to_string(::getpid()));
  std::vector<std::uint8_t> reference = scene(false);
  std::vector<std::uint8_t> current = scene(true);
  model::InspectionReportExportRequest record;

  Fixture() {
    const std::vector<model::NamedRoi> rois{{"r1", "焊点 左上", {100, 100, 200, 150}, false},
                                            {"r2", "连接器 针脚", {400, 120, 240, 160}, false},
                                            {"r3", "标签 区域", {780, 380, 220, 180}, false},
                                            {"r4", "外壳 边缘", {200, 450, 300, 200}, false}};
    auto result = domain::run_reference_inspection(reference, current, kWidth, kHeight, rois, {2.0, 40, false},
                                                   model::AlignmentSettings{});
    // There is no benchmark state to report to in a constructor, so a failed setup ends the
    // process.
    if (!result) std::abort();
    record.result = std::move(*result);
    // The ids are set after the move, which would otherwise overwrite them. This one is also the
    // key under which the export benchmark stores the evidence, and reference_id must stay equal
    // to reference.id below.
    record.result.evidence_context_id = std::string(32, 'c');
    record.result.reference_id = "ref-bench";
    record.reference.id = "ref-bench";
    record.reference.frame_size = {kWidth, kHeight};
    record.reference.raw_image_sha256 = std::string(64, 'a');
    record.reference.rois = rois;
    record.project_name = "电路板 检测 项目 第三产线";
    record.frame_source = "Synthetic camera";
    record.include_pdf = record.include_csv = record.include_annotated_image = true;
  }
  ~Fixture() {
    // The error_code overload does not throw on a failed removal; an exception leaving a
    // destructor would terminate the program.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// Built on the first call and shared from then on, so the frames are rendered and inspected once
// per process. The folder is removed when statics are destroyed at normal exit; std::abort skips
// that.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Sets up a state with a fake camera, stores the evidence once, then sends the same command in
// every iteration and waits for its answer. All of the setup stands before the loop and is not
// timed.
void BM_ExportInspectionReport(benchmark::State& state) {
  Fixture& f = fixture();
  auto created = app::AppState::create({f.root / "projects", f.root / "recipes", f.root / "references",
                                        f.root / "Batches", f.root / "WorkflowRuns"},
                                       std::make_shared<camera_backend::FakeBackend>(
                                           std::make_shared<camera_backend::FakeScript>()));
  if (!created) {
    state.SkipWithError("no application state");
    return;
  }
  auto app_state = std::move(*created);
  {
    // The braces end the lock before the dispatcher starts work; holding it through the loop could
    // block a handler that needs the same results.
    std::lock_guard lock(app_state->recent_inspection_results->mutex());
    app_state->recent_inspection_results->push({f.record.result.evidence_context_id, f.record.result, f.current,
                                                f.record.reference, f.reference, {kWidth, kHeight}});
  }
  app::CommandRuntime runtime(2, 2);
  app::ApplicationHandle handle;
  // Sends the exports into the fixture's folder instead of the user's own pictures.
  handle.pictures_dir = [&]() -> std::expected<fs::path, app::FolderUnavailable> { return f.root / "Pictures"; };
  app::Dispatcher dispatcher(*app_state, runtime, handle);
  // Serialised once ahead of the loop, so building the JSON text is not part of the measured time.
  const std::string body = R"({"request":)" + records::to_json(f.record) + "}";
  for (auto _ : state) {
    // A promise can be fulfilled only once, so each iteration needs its own.
    std::promise<app::CommandAnswer> promise;
    auto answer = promise.get_future();
    // The callback refers to this iteration's promise, so the wait for the answer has to stay
    // inside the iteration. It is also what makes the timing cover the whole export and not just
    // handing it over.
    dispatcher.invoke_handler("export_inspection_report", body, [&](app::CommandAnswer a) { promise.set_value(std::move(a)); });
    if (answer.get().kind != app::CommandAnswer::Kind::json) {
      state.SkipWithError("the export failed");
      break;
    }
  }
  // Clears what the iterations wrote, after the timed loop has ended.
  std::error_code ignored;
  fs::remove_all(f.root / "Pictures", ignored);
}
// Wall-clock time is used because the benchmark thread waits for an answer; its own CPU time would
// miss work done on other threads and waits for the disk.
BENCHMARK(BM_ExportInspectionReport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The four evidence pictures of a report with annotated images.
void BM_EncodeFourEvidenceJpegs(benchmark::State& state) {
  const domain::ReportImage image{kWidth, kHeight, fixture().current};
  for (auto _ : state) {
    // The same frame is encoded four times, so a quarter of the reported time is the cost of one
    // JPEG.
    for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(camera_backend::encode_report_jpeg(image));
  }
}
BENCHMARK(BM_EncodeFourEvidenceJpegs)->Unit(benchmark::kMillisecond);

// Collects the strings whose characters the font subset has to cover: the title, the report's
// lines and the heading of the image page. They come from the same record as the lines of the PDF
// benchmark, which keeps the two timings comparable.
std::vector<std::string> report_texts() {
  std::vector<std::string> texts{"KESTRUM Inspection Report"};
  for (auto& line : application::build_inspection_report_lines(fixture().record)) texts.push_back(std::move(line));
  texts.emplace_back("KESTRUM Inspection Report - Evidence Image");
  return texts;
}

// Inflates and opens the font on the first call and returns the same object afterwards; the three
// subset benchmarks share it. Either failure aborts, since no subset can be built without the
// font.
const pdf::ReportFont& embedded_font() {
  static const pdf::ReportFont font = [] {
    auto bytes = pdf::embedded_report_font_cell().inflated();
    if (!bytes) std::abort();
    auto opened = pdf::ReportFont::open(*bytes);
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  return font;
}

void BM_FontSubsetOfTheReport(benchmark::State& state) {
  const auto texts = report_texts();
  std::size_t size = 0;
  for (auto _ : state) {
    auto subset = pdf::build_report_font_subset(embedded_font(), texts);
    if (!subset) std::abort();
    // The input never changes, so the size kept from the last iteration stands for all of them.
    size = subset->subset_font.size();
  }
  state.counters["subset_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_FontSubsetOfTheReport)->Unit(benchmark::kMillisecond);

// The whole PDF; less the subset above, the rest of its assembly.
void BM_PdfOfTheReport(benchmark::State& state) {
  auto jpeg = camera_backend::encode_report_jpeg({kWidth, kHeight, fixture().current});
  // The document, with its JPEG already encoded and its lines already built, is made before the
  // loop, so neither step counts towards the PDF time.
  const pdf::PdfReportDocument document{"KESTRUM Inspection Report",
                                        application::build_inspection_report_lines(fixture().record),
                                        pdf::PdfReportImage{std::string(jpeg->begin(), jpeg->end()), kWidth, kHeight}};
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = pdf::write_pdf_report(document);
    if (!bytes) std::abort();
    size = bytes->size();
  }
  state.counters["pdf_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PdfOfTheReport)->Unit(benchmark::kMillisecond);

// Files of the given sizes, each published through the crash-safe writer.
void publish_files(benchmark::State& state, const fs::path& folder, const std::vector<std::size_t>& sizes) {
  std::vector<std::string> payloads;
  // Each payload is a string of s characters 'x'; only the length matters here.
  for (std::size_t s : sizes) payloads.emplace_back(s, 'x');
  const auto ports = platform::default_durable_ports();
  for (auto _ : state) {
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      // The names depend on the index alone, so from the second iteration on each write goes to a
      // path that already holds a file of the same size.
      auto done = application::write_report_file_atomically(ports, folder / ("file" + std::to_string(i)),
                                                            std::string_view(payloads[i]), "report_image");
      if (!done) std::abort();
    }
  }
}

// Seven files of an inspection report's sizes.
void BM_PublishSevenFiles(benchmark::State& state) {
  // The sizes add up to 922,000 bytes per iteration. The folder is left for the fixture's
  // destructor to remove.
  publish_files(state, fixture().root / "publish", {160'000, 160'000, 165'000, 170'000, 1'000, 260'000, 6'000});
}
BENCHMARK(BM_PublishSevenFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Once per process in the program; a fresh cell each time here.
void BM_FontInflationOnce(benchmark::State& state) {
  for (auto _ : state) {
    pdf::ReportFontCell cell(pdf::embedded_report_font_gzip());
    benchmark::DoNotOptimize(cell.inflated());
  }
}
BENCHMARK(BM_FontInflationOnce)->Unit(benchmark::kMillisecond);

// The first 300 ideographs of GB 2312 level 1 (rows 16 onwards), as UTF-8.
std::vector<std::string> gb2312_level1(std::size_t count) {
  std::vector<std::string> out;
  iconv_t cd = iconv_open("UTF-8", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  // In the two-byte form a row or cell number has 0xA0 added: 0xB0 is row 16, 0xD7 is row 55, and
  // cells 1 to 94 run from 0xA1 to 0xFE. Both loops test the count, so 300 characters take three
  // full rows (282) and 18 cells of the fourth.
  for (unsigned row = 0xB0; row <= 0xD7 && out.size() < count; ++row) {
    for (unsigned cell = 0xA1; cell <= 0xFE && out.size() < count; ++cell) {
      char in[2] = {static_cast<char>(row), static_cast<char>(cell)};
      char utf8[8];
      // iconv moves these pointers and lowers the two lengths, so all four are set afresh for
      // every character.
      char* ip = in;
      char* op = utf8;
      std::size_t il = 2, ol = sizeof utf8;
      // Positions without a character fail to convert and are skipped, as at the end of row 55.
      // After a success op points just past the written bytes, which gives the string its end.
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1)) out.emplace_back(utf8, op);
    }
  }
  iconv_close(cd);
  return out;
}

void BM_FontSubsetOfAPageOfText(benchmark::State& state) {
  const auto ideographs = gb2312_level1(300);
  std::vector<std::string> texts{"KESTRUM Inspection Report"};
  std::size_t next = 0;
  for (int line = 0; line < 59; ++line) {
    std::string text = "ROI " + std::to_string(line) + " | ok | diff 0.125% / 2.000% | aligned 12,-3 ";
    for (int k = 0; k < 6 && next < ideographs.size(); ++k) text += ideographs[next++];
    texts.push_back(std::move(text));
  }
  std::size_t size = 0;
  for (auto _ : state) {
    auto subset = pdf::build_report_font_subset(embedded_font(), texts);
    if (!subset) std::abort();
    size = subset->subset_font.size();
  }
  state.counters["ideographs"] = static_cast<double>(next);
  state.counters["subset_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_FontSubsetOfAPageOfText)->Unit(benchmark::kMillisecond);

}  // namespace

// 1,000 runs of 8 tools with 2 values each, every run into its own folder.
model::AutoMeasurementExportRequest auto_run(int n) {
  model::AutoMeasurementExportRequest request;
  request.recipe_name = "Bracket 支架";
  request.frame_source = "Synthetic camera";
  // The run id and the creation time both differ for every n, so no two requests describe the same
  // run.
  request.result.run_id = "run-" + std::to_string(n);
  request.result.created_at_ms = 1700000000000 + static_cast<std::uint64_t>(n);
  request.result.frame_size = {kWidth, kHeight};
  for (int t = 0; t < 8; ++t) {
    model::AutoMeasurementToolResult tool;
    tool.tool_id = "tool-" + std::to_string(t);
    // The comma here and the quotation marks in the message are characters that a CSV field must
    // be quoted for, so the writer's quoting is part of the measured work.
    tool.tool_name = "Width, gauge " + std::to_string(t);
    tool.status = model::AutoMeasurementResultStatus::Ok;
    tool.quality.score = 0.875;
    tool.message = "Measured \"inside\" tolerance";
    for (int v = 0; v < 2; ++v) {
      tool.values.push_back(model::AutoMeasurementValue{"value " + std::to_string(v), 120.25 + t, 2.5, 2.5 + v, "mm", {}});
    }
    request.result.results.push_back(std::move(tool));
  }
  return request;
}

// Used by both CSV benchmarks and by the export rate, so their times always refer to the same
// number of runs.
constexpr int kAutoRuns = 1000;

void BM_ExportThousandAutoMeasurementCsvs(benchmark::State& state) {
  std::vector<model::AutoMeasurementExportRequest> runs;
  for (int n = 0; n < kAutoRuns; ++n) runs.push_back(auto_run(n));
  const auto ports = platform::default_durable_ports();
  const fs::path root = fixture().root / "AutoMeasurements";
  std::size_t csv_bytes = 0;
  for (auto _ : state) {
    // Removing the previous output is kept out of the timing, and every iteration starts without
    // the folder.
    state.PauseTiming();
    fs::remove_all(root);
    // Reset so that the sum covers one iteration; the rate counter below multiplies by the
    // iteration count itself.
    csv_bytes = 0;
    state.ResumeTiming();
    for (const auto& run : runs) {
      auto receipt = application::export_auto_measurement_task(ports, platform::system_clock(), root, run,
                                                               model::AutoMeasurementExportFormat::Csv);
      if (!receipt) std::abort();
      // The size is read back from the published file, which adds one file-size query per export
      // to the timed part.
      csv_bytes += fs::file_size(receipt->path);
    }
  }
  // This kind of counter is the value times the iterations, divided by the elapsed time: 1,000
  // exports in 2 s would show as 500 per second.
  state.counters["exports_per_s"] =
      benchmark::Counter(static_cast<double>(kAutoRuns), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["csv_MB_per_s"] = benchmark::Counter(static_cast<double>(csv_bytes) / 1e6,
                                                      benchmark::Counter::kIsIterationInvariantRate);
  fs::remove_all(root);
}
// One iteration is already 1,000 exports, so the count is fixed instead of letting the library
// search for one.
BENCHMARK(BM_ExportThousandAutoMeasurementCsvs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The CSV building alone of the same 1,000 runs: its share of the export above.
void BM_BuildThousandAutoMeasurementCsvs(benchmark::State& state) {
  std::vector<model::AutoMeasurementExportRequest> runs;
  for (int n = 0; n < kAutoRuns; ++n) runs.push_back(auto_run(n));
  for (auto _ : state) {
    for (const auto& run : runs) benchmark::DoNotOptimize(application::auto_measurement_csv_text(run));
  }
}
BENCHMARK(BM_BuildThousandAutoMeasurementCsvs)->Unit(benchmark::kMillisecond);

// ---- The workflow report ------------------------------------------------------------------
// A 1280 × 720 run with 8 ROIs, a reference, 16 tools of 2 values each (edge pairs, circles and
// rectangles in turn) and every output asked for, written whole; then its parts apart: the four
// JPEGs, the font subset of its lines, the publication of six files of its sizes. What the
// parts leave of the whole is the drawing, the table, the lines and the PDF's assembly.
namespace {

// A workflow result put together by hand, apart from the inspection, which really runs on the
// frames of the shared fixture. Statuses and counts are assigned, not worked out, so they have to
// be kept in step with the loops that fill the lists.
struct WorkflowFixture {
  model::WorkflowRunResult run;
  WorkflowFixture() {
    Fixture& f = fixture();
    std::vector<model::NamedRoi> rois;
    for (std::uint32_t i = 0; i < 8; ++i) {
      // Four columns and two rows. For i = 7 the corner is (60 + 3 * 300, 80 + 1 * 340) = (960,
      // 420) and the far corner (1180, 620), still inside the frame.
      rois.push_back({"r" + std::to_string(i), "区域 " + std::to_string(i), {60 + (i % 4) * 300, 80 + (i / 4) * 340, 220, 200}, false});
    }
    auto inspection = domain::run_reference_inspection(f.reference, f.current, kWidth, kHeight, rois, {2.0, 40, false},
                                                       model::AlignmentSettings{});
    if (!inspection) std::abort();
    run.run_id = run.operation_id = "0b9e6a52-7c1d-4e8f-9a3b-5d2c1e0f4a6b";
    run.recipe_name = "电路板 检测 配方";
    run.recipe_revision = 4;
    run.frame_source = "Synthetic camera";
    run.configuration_fingerprint = std::string(64, 'f');
    run.overall_status = model::WorkflowRunStatus::Failed;
    for (std::uint32_t s = 1; s <= 7; ++s) {
      run.step_results.push_back({s, "Step " + std::to_string(s), model::WorkflowStepStatus::Passed, 1700000000000,
                                  std::nullopt, 3, std::string("Passed"), {"detail one", "detail two"}});
    }
    run.validation_result.summary_lines = {"Recipe checks passed."};
    run.inspection_result = std::move(*inspection);
    model::AutoMeasurementBatchResult tools;
    // Must equal the number of turns of the loop below.
    tools.tool_count = tools.measured_count = 16;
    for (int t = 0; t < 16; ++t) {
      model::AutoMeasurementToolResult tool;
      tool.tool_id = "tool-" + std::to_string(t);
      tool.tool_name = "量具 " + std::to_string(t);
      // Tools 0, 5, 10 and 15 get Ng and the other twelve Ok, so both outcomes appear in the
      // report.
      tool.status = t % 5 == 0 ? model::AutoMeasurementResultStatus::Ng : model::AutoMeasurementResultStatus::Ok;
      tool.message = "Measured.";
      for (int v = 0; v < 2; ++v) tool.values.push_back({"value " + std::to_string(v), 10.0 + t, std::nullopt, 10.0 + t, "px", {}});
      // Eight columns and two rows. The last tool, t = 15, starts at (1060, 420), so even the
      // widest shape, 110 pixels, ends at x = 1170 within the frame.
      const double x = 80.0 + (t % 8) * 140.0, y = 120.0 + (t / 8) * 300.0;
      // The remainder picks the shape: six edge pairs, five circles and five rectangles among the
      // 16 tools.
      if (t % 3 == 0) {
        model::AutoMeasurementGeometry::EdgePair pair;
        pair.first_edge = model::AutoMeasurementCandidateLine{x, y, x, y + 120, 90, 1};
        pair.second_edge = model::AutoMeasurementCandidateLine{x + 60, y, x + 60, y + 120, 90, 1};
        tool.geometry = {pair};
      } else if (t % 3 == 1) {
        tool.geometry = {model::AutoMeasurementGeometry::Circle{x + 50, y + 60, 45, {}}};
      } else {
        tool.geometry = {model::AutoMeasurementGeometry::Rectangle{x, y, x + 110, y + 90}};
      }
      tools.results.push_back(std::move(tool));
    }
    run.auto_measurement_result = std::move(tools);
  }
};

// Built on first use. Its constructor calls fixture(), so that object is complete earlier and is
// destroyed later than this one.
const WorkflowFixture& workflow_fixture() {
  static const WorkflowFixture f;
  return f;
}

// Writes the whole report into one fixed folder again and again, then measures what the folder
// holds to give the throughput.
void BM_WriteWorkflowReport(benchmark::State& state) {
  Fixture& f = fixture();
  const auto ports = platform::default_durable_ports();
  const fs::path folder = f.root / "WorkflowRuns" / "1700000000000_run";
  std::uint64_t published = 0;
  for (auto _ : state) {
    auto receipt = application::write_workflow_report(
        ports, folder, workflow_fixture().run,
        {f.current, kWidth, kHeight, std::span<const std::uint8_t>(f.reference)}, {true, true, true}, 1700000000000);
    if (!receipt) {
      state.SkipWithError(receipt.error().message.c_str());
      break;
    }
    // Listing the folder is bookkeeping, so the clock stops for it. The sum restarts from zero
    // each time and ends as the folder's size after the last iteration.
    state.PauseTiming();
    published = 0;
    for (const auto& entry : fs::directory_iterator(folder)) published += entry.file_size();
    state.ResumeTiming();
  }
  state.counters["published_bytes"] = static_cast<double>(published);
  // Megabytes of one iteration times the iterations, divided by the wall-clock time that
  // UseRealTime selects.
  state.counters["published_MB_per_s"] =
      benchmark::Counter(static_cast<double>(published) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  std::error_code ignored;
  fs::remove_all(f.root / "WorkflowRuns", ignored);
}
BENCHMARK(BM_WriteWorkflowReport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two raw frames and the two annotated pictures (1280 × 720 is not reduced).
void BM_WorkflowReportJpegs(benchmark::State& state) {
  const domain::ReportImage current{kWidth, kHeight, fixture().current};
  const domain::ReportImage reference{kWidth, kHeight, fixture().reference};
  for (auto _ : state) {
    // The list holds pointers, so looping over it copies no image. Nothing is drawn on the frames:
    // the second pair repeats the raw ones in place of the annotated pictures.
    for (const auto* image : {&current, &reference, &current, &reference}) {
      benchmark::DoNotOptimize(camera_backend::encode_report_jpeg(*image));
    }
  }
}
BENCHMARK(BM_WorkflowReportJpegs)->Unit(benchmark::kMillisecond);

void BM_WorkflowReportFontSubset(benchmark::State& state) {
  // The title, the lines and the image page's heading are gathered before the loop. The "lines"
  // counter therefore shows two more than the report has lines.
  std::vector<std::string> texts{std::string(application::kWorkflowReportTitle)};
  for (auto& line : application::build_workflow_report_lines(workflow_fixture().run)) texts.push_back(std::move(line));
  texts.push_back(std::string(application::kWorkflowReportTitle) + " - Evidence Image");
  std::size_t size = 0;
  for (auto _ : state) {
    auto subset = pdf::build_report_font_subset(embedded_font(), texts);
    if (!subset) std::abort();
    size = subset->subset_font.size();
  }
  state.counters["lines"] = static_cast<double>(texts.size());
  state.counters["subset_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WorkflowReportFontSubset)->Unit(benchmark::kMillisecond);

// Six files of the workflow report's sizes (four JPEGs, the table, the PDF).
void BM_WorkflowReportPublication(benchmark::State& state) {
  // The sizes add up to 980,000 bytes. The folder differs from the one of the seven-file benchmark
  // because both use the names file0, file1 and so on.
  publish_files(state, fixture().root / "publish-workflow", {160'000, 150'000, 150'000, 165'000, 25'000, 330'000});
}
BENCHMARK(BM_WorkflowReportPublication)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
