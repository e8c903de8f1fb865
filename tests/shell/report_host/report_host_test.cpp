// The report commands through kestrum-studio --headless in a temp HOME on the synthetic
// source: a reference captured and inspected, its report exported with every file and with
// none, the PDFs read back by qpdf and poppler (title, lines and the Chinese names),
// manual measurements calibrated, measured and exported, and report folders opened through a
// recording opener first on PATH, one of them never written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "pdf/pdf_tools.hpp"
#include "shell/host_answers.hpp"
#include "shell/host_process.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

class ReportHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = home_.path() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened_.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    process_.emplace(std::vector<std::string>{"--headless"}, home_.path(),
                     std::map<std::string, std::string>{{"PATH", bin.string() + ":" + (path ? path : "/usr/bin")}});
  }
  void TearDown() override {
    process_->close_input();
    EXPECT_EQ(process_->wait(), 0) << process_->error_output();
  }

  json::Value call(const std::string& command, const std::string& args) {
    return call_headless(*process_, id_, command, args, std::chrono::seconds(60));
  }
  json::Value ok(const std::string& command, const std::string& args) {
    json::Value answer = call(command, args);
    const json::Value* value = answer.is_object() ? answer.as_object().find("ok") : nullptr;
    EXPECT_NE(value, nullptr) << command << ": " << text(answer);
    return value ? *value : json::Value();
  }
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
    return bytes ? decode_base64(bytes->as_string()).substr(8, 32) : "";
  }
  std::string wait_for_opened(std::size_t lines) const {
    for (int i = 0; i < 250; ++i) {
      std::ifstream in(opened_);
      std::string all((std::istreambuf_iterator<char>(in)), {});
      if (static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) >= lines) return all;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "<nothing opened>";
  }
  fs::path reports(std::string_view kind) const { return home_.path() / "Pictures" / "KESTRUM Studio" / kind; }

  TempHome home_;
  fs::path opened_ = home_.path() / "opened.txt";
  std::optional<HostProcess> process_;
  int id_ = 0;
};

constexpr const char* kRois =
    R"([{"id":"a","name":"槽 A","rect":{"x":100,"y":100,"width":200,"height":150},"isAlignmentRoi":false},)"
    R"({"id":"b","name":"Edge","rect":{"x":700,"y":300,"width":120,"height":90},"isAlignmentRoi":false}])";

TEST_F(ReportHostTest, AnInspectionReportIsExportedReadBackAndOpened) {
  json::Value reference = ok("capture_reference", std::string(R"({"request":{"cameraName":"Front","requestedResolution":"1280 x 720","rois":)") + kRois + "}}");
  const std::string inspect = R"({"request":{"reference":)" + text(reference) + R"(,"rois":)" + kRois +
      R"(,"comparison":{"differenceThresholdPercent":2,"pixelThreshold":40,"noiseReductionEnabled":false},)"
      R"("alignment":{"enabled":false,"maximumSearchRangePixels":40,"minimumScore":0.5,)"
      R"("localRefinementEnabled":false,"localSearchRangePixels":0,"minimumLocalMatchScore":0.5}}})";
  json::Value result = ok("inspect_reference", inspect);
  auto body = [&](const json::Value& r, bool flags) {
    const std::string f = flags ? "true" : "false";
    return R"({"request":{"projectName":"Line 3 检测","frameSource":"Synthetic camera","reference":)" + text(reference) +
           R"(,"result":)" + text(r) + R"(,"includePdf":)" + f + R"(,"includeCsv":)" + f +
           R"(,"includeAnnotatedImage":)" + f + "}}";
  };
  json::Value receipt = ok("export_inspection_report", body(result, true));
  const std::string id = member(receipt, "reportId");
  const fs::path folder = reports("Inspections") / id;
  EXPECT_EQ(tree(folder), (std::vector<std::string>{"current_raw.jpg", "difference_highlight.jpg",
                                                     "inspection_report.pdf", "inspection_result.json",
                                                     "inspection_results.csv", "reference_annotated.jpg",
                                                     "reference_raw.jpg"}));
  pdf::testing::expect_readable_pdf(folder / "inspection_report.pdf",
                                    {2, std::pair{1280u, 720u},
                                     {"KESTRUM Inspection Report", "Project: Line 3 检测", "Final result: ok", "槽 A | ok",
                                      "KESTRUM Inspection Report - Evidence Image"}});

  // Another report of the same result, without the optional files; then eight newer
  // inspections push it out of memory.
  json::Value bare = ok("export_inspection_report", body(result, false));
  EXPECT_EQ(tree(member(bare, "outputFolder")),
            (std::vector<std::string>{"current_raw.jpg", "inspection_result.json", "reference_raw.jpg"}));
  for (int i = 0; i < 8; ++i) ok("inspect_reference", inspect);
  EXPECT_EQ(error_code("export_inspection_report", body(result, false)), "inspection_report_evidence_missing");

  EXPECT_TRUE(ok("open_report_output", R"({"reportKind":"inspection","reportId":")" + id + "\"}").is_null());
  EXPECT_EQ(wait_for_opened(1), folder.string() + "\n");
  EXPECT_EQ(error_code("open_report_output", R"({"reportKind":"job","reportId":"job-1-00000000"})"),
            "output_folder_not_found");
  EXPECT_EQ(error_code("open_report_output", R"({"reportKind":"inspection","reportId":"../x"})"), "report_id_invalid");
}

TEST_F(ReportHostTest, AManualMeasurementReportIsExportedFromTheFrozenFrame) {
  const std::string evidence = evidence_of_displayed_frame();
  json::Value calibration = ok("calibrate_measurement", R"({"request":{"evidenceId":")" + evidence +
      R"(","point1":{"x":100,"y":400},"point2":{"x":300,"y":400},"realDistanceMillimeters":20,"frameSize":{"width":1280,"height":720},"createdAtMs":5}})");
  const std::vector<std::string> geometries{
      R"({"type":"line","point1":{"x":100,"y":420},"point2":{"x":250,"y":420}})",
      R"({"type":"rectangle","rect":{"x":400,"y":200,"width":120,"height":80}})",
      R"({"type":"circle","point1":{"x":600,"y":300},"point2":{"x":700,"y":400},"point3":{"x":600,"y":500}})",
      R"({"type":"polygon","points":[{"x":50,"y":50},{"x":150,"y":60},{"x":90,"y":140}]})"};
  std::string results;
  for (std::size_t i = 0; i < geometries.size(); ++i) {
    json::Value result = ok("evaluate_manual_measurement", R"({"request":{"evidenceId":")" + evidence +
        R"(","definition":{"id":"m)" + std::to_string(i) + R"(","label":"尺寸 )" + std::to_string(i) +
        R"(","geometry":)" + geometries[i] + R"(},"calibration":)" + text(calibration) +
        R"(,"frameSize":{"width":1280,"height":720}}})");
    results += (results.empty() ? "" : ",") + text(result);
  }
  auto body = [&](const json::Value& cal) {
    return R"({"request":{"projectName":"P","frameSource":"Synthetic camera","frameSize":{"width":1280,"height":720},"calibration":)" +
           text(cal) + R"(,"results":[)" + results + R"(],"includePdf":true,"includeCsv":true,"includeAnnotatedImage":true}})";
  };
  json::Value receipt = ok("export_manual_measurement_report", body(calibration));
  const fs::path folder = reports("Measurements") / member(receipt, "reportId");
  EXPECT_EQ(tree(folder), (std::vector<std::string>{"current_raw.jpg", "measurement_annotated.jpg",
                                                     "measurement_report.pdf", "measurement_result.json",
                                                     "measurement_results.csv"}));
  pdf::testing::expect_readable_pdf(folder / "measurement_report.pdf",
                                    {2, std::pair{1280u, 720u}, {"Measurement count: 4", "尺寸 2 | circle |"}});
  EXPECT_EQ(error_code("export_manual_measurement_report", body(json::Value())), "measurement_report_calibration_mismatch");
}

}  // namespace
}  // namespace kestrum::testing
