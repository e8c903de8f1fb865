// The report commands through kestrum-studio --headless in a temp HOME on the synthetic
// source: a reference captured and inspected, its report exported with every file and with
// none, the PDFs read back by qpdf and poppler (title, lines and the Chinese names),
// manual measurements calibrated, measured and exported, and report folders opened through a
// recording opener first on PATH, one of them never written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "application/archive/write_result_manifest.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "pdf/pdf_tools.hpp"
#include "platform/durable_ports.hpp"
#include "records/auto_measurement_requests.hpp"
#include "records/report.hpp"
#include "records/report_receipt.hpp"
#include "shell/host_answers.hpp"
#include "shell/host_process.hpp"
#include "shell/result_manifest_check.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

// Runs the export, open and archive commands of a headless host and checks what they leave on
// disk. Each test gets a temporary home and one host process, started before the test body and
// required to exit with code 0 after it. A small script placed first on PATH stands in for the
// desktop opener and appends its arguments to a text file, which the tests poll to learn which
// folder was opened. Results and receipts pass from one command to the next as JSON text, and the
// report folders under Pictures are compared by file names, contents and manifest.
class ReportHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = home_.path() / "bin";
    fs::create_directories(bin);
    // The script writes one line per argument and appends, so a second opening or an extra
    // argument would show up as another line. The stream closes with the statement, so the file is
    // complete before the host can run it.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened_.string() << "'\n";
    // A newly written file is not executable; without this the search through PATH would pass over
    // it.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The script's folder goes in front of the existing PATH, so it is found before a real
    // xdg-open while other programs stay reachable.
    process_.emplace(std::vector<std::string>{"--headless"}, home_.path(),
                     std::map<std::string, std::string>{{"PATH", bin.string() + ":" + (path ? path : "/usr/bin")}});
  }
  // Runs even when the test body stopped at a fatal assertion, so the host is ended in that case
  // too. Closing the input has to come before the wait.
  void TearDown() override {
    process_->close_input();
    EXPECT_EQ(process_->wait(), 0) << process_->error_output();
  }

  json::Value call(const std::string& command, const std::string& args) {
    return call_headless(*process_, id_, command, args, std::chrono::seconds(60));
  }
  // Returns a copy, because the answer it comes from is local. An error fails the test here and
  // gives null, so a caller that expects null is still told about the error.
  json::Value ok(const std::string& command, const std::string& args) {
    json::Value answer = call(command, args);
    const json::Value* value = answer.is_object() ? answer.as_object().find("ok") : nullptr;
    EXPECT_NE(value, nullptr) << command << ": " << text(answer);
    return value ? *value : json::Value();
  }
  // For refusals that carry an object with a code. Argument errors are plain strings and go
  // through argument_error instead.
  std::string error_code(const std::string& command, const std::string& args) {
    json::Value answer = call(command, args);
    const json::Value* error = answer.is_object() ? answer.as_object().find("error") : nullptr;
    if (error == nullptr) return "<no error: " + text(answer) + ">";
    return error->as_object().find("code")->as_string();
  }
  static std::string text(const json::Value& v) { return json::to_compact_text(v); }
  static std::string member(const json::Value& v, std::string_view key) {
    const json::Value* found = v.is_object() ? v.as_object().find(key) : nullptr;
    return found && found->is_string() ? found->as_string() : "<none>";
  }
  std::string evidence_of_displayed_frame() {
    json::Value frame = call("get_preview_frame", "{}");
    const json::Value* bytes = frame.as_object().find("okBase64");
    EXPECT_NE(bytes, nullptr) << text(frame);
    // The evidence id is the 32 characters after the first 8 bytes; the image follows it.
    // Measurements name the frame they were taken on by this id.
    return bytes ? decode_base64(bytes->as_string()).substr(8, 32) : "";
  }
  // Polls for up to 250 × 20 ms, about 5 seconds, as the opener runs in a process of its own. It
  // returns the whole file once enough lines are there, so surplus lines make the comparison fail.
  std::string wait_for_opened(std::size_t lines) const {
    for (int i = 0; i < 250; ++i) {
      std::ifstream in(opened_);
      std::string all((std::istreambuf_iterator<char>(in)), {});
      if (static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) >= lines) return all;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "<nothing opened>";
  }
  // The bytes of every file of a folder, by name.
  static std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : tree(folder)) {
      std::ifstream in(folder / name, std::ios::binary);
      files[name] = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    return files;
  }
  std::string argument_error(const std::string& command, const std::string& args) {
    json::Value answer = call(command, args);
    const json::Value* error = answer.is_object() ? answer.as_object().find("error") : nullptr;
    return error && error->is_string() ? error->as_string() : "<no argument error: " + text(answer) + ">";
  }
  fs::path reports(std::string_view kind) const { return home_.path() / "Pictures" / "KESTRUM Studio" / kind; }

  TempHome home_;
  // Built from home_, so it must stay declared after it.
  fs::path opened_ = home_.path() / "opened.txt";
  std::optional<HostProcess> process_;
  int id_ = 0;
};

// Both ROIs fit the 1280 × 720 frame. The Chinese name of the first has to survive the way into
// the PDF and back out through text extraction.
constexpr const char* kRois =
    R"([{"id":"a","name":"槽 A","rect":{"x":100,"y":100,"width":200,"height":150},"isAlignmentRoi":false},)"
    R"({"id":"b","name":"Edge","rect":{"x":700,"y":300,"width":120,"height":90},"isAlignmentRoi":false}])";

TEST_F(ReportHostTest, AnInspectionReportIsExportedReadBackAndOpened) {
  json::Value reference = ok("capture_reference", std::string(R"({"request":{"cameraName":"Front","requestedResolution":"1280 x 720","rois":)") + kRois + "}}");
  // Kept as a string because the same request is sent again eight times further down.
  const std::string inspect = R"({"request":{"reference":)" + text(reference) + R"(,"rois":)" + kRois +
      R"(,"comparison":{"differenceThresholdPercent":2,"pixelThreshold":40,"noiseReductionEnabled":false},)"
      R"("alignment":{"enabled":false,"maximumSearchRangePixels":40,"minimumScore":0.5,)"
      R"("localRefinementEnabled":false,"localSearchRangePixels":0,"minimumLocalMatchScore":0.5}}})";
  json::Value result = ok("inspect_reference", inspect);
  // One flag switches the PDF, the CSV and the annotated picture together, so the two exports
  // below show the full folder and the smallest one.
  auto body = [&](const json::Value& r, bool flags) {
    const std::string f = flags ? "true" : "false";
    return R"({"request":{"projectName":"Line 3 检测","frameSource":"Synthetic camera","reference":)" + text(reference) +
           R"(,"result":)" + text(r) + R"(,"includePdf":)" + f + R"(,"includeCsv":)" + f +
           R"(,"includeAnnotatedImage":)" + f + "}}";
  };
  json::Value receipt = ok("export_inspection_report", body(result, true));
  const std::string id = member(receipt, "reportId");
  const fs::path folder = reports("Inspections") / id;
  // The raw pictures, the JSON result and the manifest are written in either case; the other four
  // files come with the flag.
  EXPECT_EQ(tree(folder), (std::vector<std::string>{"current_raw.jpg", "difference_highlight.jpg",
                                                     "inspection_report.pdf", "inspection_result.json",
                                                     "inspection_results.csv", "paid-result-manifest.json",
                                                     "reference_annotated.jpg", "reference_raw.jpg"}));
  expect_manifest_lists_every_file(folder);
  // The lines looked for include both a Chinese project name and a Chinese ROI name, which would
  // be lost if the font or its text mapping failed.
  pdf::testing::expect_readable_pdf(folder / "inspection_report.pdf",
                                    {2, std::pair{1280u, 720u},
                                     {"KESTRUM Inspection Report", "Project: Line 3 检测", "Final result: ok", "槽 A | ok",
                                      "KESTRUM Inspection Report - Evidence Image"}});

  // Another report of the same result, without the optional files; then eight newer
  // inspections push it out of memory.
  json::Value bare = ok("export_inspection_report", body(result, false));
  EXPECT_EQ(tree(member(bare, "outputFolder")),
            (std::vector<std::string>{"current_raw.jpg", "inspection_result.json", "paid-result-manifest.json",
                                      "reference_raw.jpg"}));
  expect_manifest_lists_every_file(member(bare, "outputFolder"));
  for (int i = 0; i < 8; ++i) ok("inspect_reference", inspect);
  // This is the very request that succeeded before the eight inspections, so only the lost
  // evidence can explain the refusal.
  EXPECT_EQ(error_code("export_inspection_report", body(result, false)), "inspection_report_evidence_missing");

  // Opening still works although the result has left memory: it needs the report id and the folder
  // on disk, not the evidence.
  EXPECT_TRUE(ok("open_report_output", R"({"reportKind":"inspection","reportId":")" + id + "\"}").is_null());
  EXPECT_EQ(wait_for_opened(1), folder.string() + "\n");
  // This id has a valid form but no folder, whereas the next one tries to climb out of the reports
  // folder and is refused for its form.
  EXPECT_EQ(error_code("open_report_output", R"({"reportKind":"job","reportId":"job-1-00000000"})"),
            "output_folder_not_found");
  EXPECT_EQ(error_code("open_report_output", R"({"reportKind":"inspection","reportId":"../x"})"), "report_id_invalid");
}

TEST_F(ReportHostTest, AManualMeasurementReportIsExportedFromTheFrozenFrame) {
  const std::string evidence = evidence_of_displayed_frame();
  // The points are 200 pixels apart and stand for 20 mm, so one pixel is 0.1 mm.
  json::Value calibration = ok("calibrate_measurement", R"({"request":{"evidenceId":")" + evidence +
      R"(","point1":{"x":100,"y":400},"point2":{"x":300,"y":400},"realDistanceMillimeters":20,"frameSize":{"width":1280,"height":720},"createdAtMs":5}})");
  // At 0.1 mm per pixel the line is 150 pixels or 15 mm and the rectangle 12 × 8 mm. The circle's
  // three points all lie 100 pixels from (600, 400), so its radius is 10 mm. The polygon encloses
  // 4300 square pixels, or 43 square mm.
  const std::vector<std::string> geometries{
      R"({"type":"line","point1":{"x":100,"y":420},"point2":{"x":250,"y":420}})",
      R"({"type":"rectangle","rect":{"x":400,"y":200,"width":120,"height":80}})",
      R"({"type":"circle","point1":{"x":600,"y":300},"point2":{"x":700,"y":400},"point3":{"x":600,"y":500}})",
      R"({"type":"polygon","points":[{"x":50,"y":50},{"x":150,"y":60},{"x":90,"y":140}]})"};
  std::string results;
  for (std::size_t i = 0; i < geometries.size(); ++i) {
    // The host does the measuring, and its answers go into the report unchanged. All four use the
    // same evidence id and calibration, so they belong to one frame.
    json::Value result = ok("evaluate_manual_measurement", R"({"request":{"evidenceId":")" + evidence +
        R"(","definition":{"id":"m)" + std::to_string(i) + R"(","label":"尺寸 )" + std::to_string(i) +
        R"(","geometry":)" + geometries[i] + R"(},"calibration":)" + text(calibration) +
        R"(,"frameSize":{"width":1280,"height":720}}})");
    results += (results.empty() ? "" : ",") + text(result);
  }
  // Only the calibration varies, so the refused export at the end differs from the good one in
  // nothing else.
  auto body = [&](const json::Value& cal) {
    return R"({"request":{"projectName":"P","frameSource":"Synthetic camera","frameSize":{"width":1280,"height":720},"calibration":)" +
           text(cal) + R"(,"results":[)" + results + R"(],"includePdf":true,"includeCsv":true,"includeAnnotatedImage":true}})";
  };
  json::Value receipt = ok("export_manual_measurement_report", body(calibration));
  const fs::path folder = reports("Measurements") / member(receipt, "reportId");
  EXPECT_EQ(tree(folder), (std::vector<std::string>{"current_raw.jpg", "measurement_annotated.jpg",
                                                     "measurement_report.pdf", "measurement_result.json",
                                                     "measurement_results.csv", "paid-result-manifest.json"}));
  expect_manifest_lists_every_file(folder);
  // The label counts from zero, so "尺寸 2" is the third geometry, the circle.
  pdf::testing::expect_readable_pdf(folder / "measurement_report.pdf",
                                    {2, std::pair{1280u, 720u}, {"Measurement count: 4", "尺寸 2 | circle |"}});
  // The results were measured with a calibration, so a report that gives null for it contradicts
  // them and is refused.
  EXPECT_EQ(error_code("export_manual_measurement_report", body(json::Value())), "measurement_report_calibration_mismatch");
}

// Builds a run with a single passing tool, and the measured and ok counts agree with that. The run
// id is taken as given, spaces included, so callers can test how it is cleaned.
model::AutoMeasurementExportRequest auto_export_request(std::string run_id) {
  model::AutoMeasurementExportRequest request;
  request.recipe_name = "Bracket";
  request.frame_source = "Synthetic camera";
  request.result.run_id = std::move(run_id);
  request.result.created_at_ms = 1700000000000;
  request.result.frame_size = {1280, 720};
  request.result.measured_count = 1;
  request.result.ok_count = 1;
  model::AutoMeasurementToolResult tool;
  tool.tool_id = "t1";
  tool.tool_name = "宽度";
  tool.status = model::AutoMeasurementResultStatus::Ok;
  tool.values = {model::AutoMeasurementValue{"Width", 40.0, 2.0, 2.0, "mm", {}}};
  request.result.results = {tool};
  return request;
}

TEST_F(ReportHostTest, AnAutomaticMeasurementRunIsExportedAsCsvThenJsonAndItsFolderOpened) {
  // The id is well formed but nothing has been exported yet, so the answer speaks of missing
  // output and not of a bad id.
  EXPECT_EQ(error_code("open_auto_measurement_output", R"({"runId":"run-1"})"), "auto_measurement_output_missing");
  // The spaces around the id are deliberate: the folder and the receipt must use the trimmed form.
  const std::string request = records::to_json(auto_export_request("  run-1 "));
  json::Value csv = ok("export_auto_measurement", R"({"format":"csv","request":)" + request + "}");
  const fs::path folder = reports("AutoMeasurements") / "run-1";
  EXPECT_EQ(member(csv, "runId"), "run-1");
  EXPECT_EQ(member(csv, "path"), (folder / "auto_measurement_result.csv").string());
  // The second format goes into the folder made by the first, beside the CSV.
  json::Value json_receipt = ok("export_auto_measurement", R"({"format":"json","request":)" + request + "}");
  EXPECT_EQ(member(json_receipt, "filename"), "auto_measurement_result.json");

  const auto files = contents(folder);
  // The file starts with the UTF-8 byte order mark, directly followed by the header. The last
  // escape ends before "RunId" because R is no hexadecimal digit.
  EXPECT_TRUE(files.at("auto_measurement_result.csv").starts_with("\xEF\xBB\xBFRunId,TimestampMs,"));
  // The row keeps the run id as it was sent, spaces and all; trimming applies to the folder name
  // and the receipt. The leading line feed ties the match to the start of a row.
  EXPECT_NE(files.at("auto_measurement_result.csv").find("\n  run-1 ,1700000000000,Bracket,"), std::string::npos);
  // The JSON ends at its closing brace, without a line feed.
  EXPECT_TRUE(files.at("auto_measurement_result.json").ends_with("}"));
  EXPECT_TRUE(files.at("auto_measurement_result.json").starts_with("{\n  \"recipeName\": \"Bracket\""));
  // Checked after both exports, so the manifest must have been brought up to date when the second
  // file arrived.
  expect_manifest_lists_every_file(folder);

  // Inside the raw string \t is a JSON escape, so the host receives a real tab and must trim it
  // like the space.
  EXPECT_TRUE(ok("open_auto_measurement_output", R"({"runId":" run-1\t"})").is_null());
  EXPECT_EQ(wait_for_opened(1), folder.string() + "\n");
  EXPECT_EQ(error_code("open_auto_measurement_output", R"({"runId":"../run-1"})"), "auto_measurement_run_id_invalid");
  // A slash would turn the id into a nested path, so it is refused on export as well as on
  // opening.
  EXPECT_EQ(error_code("export_auto_measurement",
                       R"({"format":"csv","request":)" + records::to_json(auto_export_request("a/b")) + "}"),
            "auto_measurement_run_id_invalid");
  EXPECT_NE(argument_error("export_auto_measurement", R"({"format":"xml","request":)" + request + "}"), "");
  // The four entries are the run-1 folder itself, its CSV, its JSON and its manifest. The refused
  // requests must have created nothing.
  EXPECT_EQ(tree(reports("AutoMeasurements")).size(), 4u) << "nothing beside run-1";
}

// Fills in one result of each kind, so that a single report has to bring all four together. The
// ids and the hash are runs of one letter with only their length made to fit.
model::JobReportExportRequest job_request() {
  model::JobReportExportRequest request;
  request.project_name = "装配线 三号";
  request.frame_source = "Synthetic camera";
  model::ReferenceInspectionResult inspection;
  inspection.decision = model::ReferenceInspectionDecision::Ng;
  inspection.difference_percent = 3.25;
  inspection.roi_count = 2;
  inspection.evidence_context_id = std::string(32, 'c');
  request.inspection_result = inspection;
  model::ManualMeasurementResult manual;
  manual.measurement_id = "m1";
  manual.label = "间隙";
  // The points are 29 pixels apart, in line with the 29.0 given as the first metric below.
  manual.geometry = model::ManualMeasurementGeometry{model::ManualMeasurementGeometry::Line{{1, 1}, {30, 1}}};
  manual.metrics = model::ManualMeasurementMetrics{model::ManualMeasurementMetrics::Line{29.0, 14.5}};
  manual.evidence_id = std::string(32, 'e');
  manual.frame_hash = std::string(64, 'f');
  request.manual_measurement_results = {manual};
  request.auto_measurement_result = auto_export_request("run-2").result;
  request.workflow_result = model::JobWorkflowResultSummary{"wf-1", "Recipe A", "passed", "/runs/1", std::nullopt};
  request.include_csv = true;
  request.include_pdf = true;
  return request;
}

TEST_F(ReportHostTest, AJobReportGathersEveryResultIntoOneFolder) {
  json::Value receipt = ok("export_job_report", R"({"request":)" + records::to_json(job_request()) + "}");
  const std::string id = member(receipt, "reportId");
  EXPECT_TRUE(id.starts_with("job-")) << id;
  const fs::path folder = reports("JobReports") / id;
  // No pictures are copied into a job report; the folder holds the data, the PDF, the CSV and the
  // manifest.
  EXPECT_EQ(tree(folder), (std::vector<std::string>{"job_report.json", "job_report.pdf", "job_results.csv",
                                                     "paid-result-manifest.json"}));
  expect_manifest_lists_every_file(folder);
  const auto files = contents(folder);
  // The CSV writes two decimals, 14.50 for the manual line and 2.00 for the width. The PDF below
  // shows the same width as 2.000.
  EXPECT_NE(files.at("job_results.csv").find("\nmanual,间隙,measured,14.50,mm,"), std::string::npos);
  EXPECT_NE(files.at("job_results.csv").find("\nauto,宽度 / Width,ok,2.00,mm,run-2\n"), std::string::npos);
  pdf::testing::expect_readable_pdf(
      folder / "job_report.pdf",
      {1, std::nullopt,
       {"KESTRUM Unified Job Report", "Project: 装配线 三号", "Inspection: ng | 2 ROI | 3.250% difference",
        "Manual Measurement: 1 result(s)", "Auto Measurement: 1 measured | 1 OK | 0 NG | 0 warning | 0 error",
        "Workflow: passed", "间隙 | 14.50 mm", "宽度 | ok | Width 2.000 mm",
        "Workflow evidence report: Not exported separately"}});

  model::JobReportExportRequest empty;
  // A default request carries no result of any kind and is refused as empty.
  EXPECT_EQ(error_code("export_job_report", R"({"request":)" + records::to_json(empty) + "}"), "job_report_empty");
  const auto all = tree(reports("JobReports"));
  // The tree lists paths inside folders too; names without a slash are the top level, so this
  // counts report folders. The one found is from the first export.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& p) { return p.find('/') == std::string::npos; }), 1)
      << "no folder for the empty request";
}

TEST_F(ReportHostTest, SavedResultsAreListedNewestFirstAndArchivedWithTheirHashes) {
  // The job report is made first, the measurement second and the workflow run last, which gives
  // the listing a known order to reverse.
  ok("export_job_report", R"({"request":)" + records::to_json(job_request()) + "}");
  ok("export_auto_measurement", R"({"format":"csv","request":)" + records::to_json(auto_export_request("run-3")) + "}");
  // A workflow run folder made here, the newest; and folders that are never listed.
  const fs::path runs = reports("WorkflowRuns");
  const fs::path run = runs / "1700000000000_abc";
  fs::create_directories(run);
  std::ofstream(run / "workflow_run_result.json") << "{}";
  // Three million bytes, so hashing and copying are also tried on a file far larger than the other
  // reports.
  std::ofstream(run / "workflow_results.csv") << std::string(3'000'000, 'x');
  // Neither this folder nor the next has a manifest, and the next also has a dot in its name. Both
  // must stay out of the listing.
  fs::create_directories(runs / "no_manifest");
  fs::create_directories(runs / "dotted.name");
  // A short pause keeps the run's time apart from that of the measurement export, on which the
  // order of the listing depends.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto ports = platform::default_durable_ports();
  // Written last, when both files are complete, because the manifest records their contents. A
  // fatal assertion is right here, since the run could not be listed without it.
  ASSERT_TRUE(application::write_result_manifest(ports, run, {"workflow_run_result.json", "workflow_results.csv"}));

  json::Value listed = ok("list_historical_archives", "{}");
  ASSERT_TRUE(listed.is_array()) << text(listed);
  std::vector<std::string> kinds;
  for (const json::Value& entry : listed.as_array()) kinds.push_back(member(entry, "kind"));
  EXPECT_EQ(kinds, (std::vector<std::string>{"workflow", "auto_measurement", "job"})) << text(listed);

  for (const json::Value& entry : listed.as_array()) {
    SCOPED_TRACE(text(entry));
    const std::string kind = member(entry, "kind");
    const std::string id = member(entry, "id");
    json::Value receipt = ok("archive_historical_result", R"({"kind":")" + kind + R"(","id":")" + id + "\"}");
    const fs::path archive = member(receipt, "outputFolder");
    EXPECT_EQ(archive.parent_path(), reports("Archives"));
    EXPECT_TRUE(archive.filename().string().starts_with("archive-")) << archive;
    // The reports live in a folder named after their kind, so the source has to be looked up by
    // kind before it can be compared.
    const fs::path source = kind == "workflow" ? run
                            : kind == "job"    ? reports("JobReports") / id
                                               : reports("AutoMeasurements") / id;
    auto copied = contents(archive);
    auto original = contents(source);
    // Names and bytes must match, the manifest included.
    EXPECT_EQ(copied, original);
    const json::Value* count = receipt.as_object().find("fileCount");
    ASSERT_NE(count, nullptr);
    // The receipt leaves the manifest out of its count: the workflow run reports 2 files while its
    // folder holds 3.
    EXPECT_EQ(count->as_unsigned() + 1, original.size());
  }
  // A bad id gets this same code for a job, although its name speaks of automatic measurements.
  EXPECT_EQ(error_code("archive_historical_result", R"({"kind":"job","id":".."})"), "auto_measurement_run_id_invalid");
  EXPECT_EQ(error_code("archive_historical_result", R"({"kind":"inspection","id":"x"})"), "historical_archive_invalid");
  EXPECT_NE(argument_error("archive_historical_result", R"({"kind":"nothing","id":"x"})"), "");
  // The manifest is left as it was, so the file no longer matches the hash recorded for it.
  std::ofstream(run / "workflow_results.csv") << "changed";
  json::Value changed = call("archive_historical_result", R"({"kind":"workflow","id":"1700000000000_abc"})");
  // If the call succeeded by mistake, the whole answer is compared instead, and the failure shows
  // it.
  EXPECT_EQ(text(changed.as_object().find("error") ? *changed.as_object().find("error") : changed),
            R"({"code":"historical_archive_invalid","message":"A source artifact changed while archiving.","recoverable":true})");
  // Three archive folders hold 2 files from the measurement, 4 from the job and 3 from the
  // workflow: 12 entries in all. Anything left by the refused archive would raise the number.
  EXPECT_EQ(tree(reports("Archives")).size(), 3u + 2 + 4 + 3) << "three archives, no staging folder";
}

}  // namespace
}  // namespace kestrum::testing
