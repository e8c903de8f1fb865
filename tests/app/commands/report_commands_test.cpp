// The report commands in process, through the dispatcher on the synthetic source: an
// inspection captured, inspected and exported (files, receipt, the kept result written in
// place of an edited one), the refusals before anything is written (reference, evidence,
// frame size, eight newer inspections, no Pictures folder), manual measurements calibrated,
// measured and exported with their own refusals, a work unit that stops, and the opening of
// a report folder through a recording opener.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "app/commands/in_process_commands.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "platform/durable_test_support.hpp"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;

// Adds to the in-process fixture a Pictures folder under the temporary root and builders for the
// JSON bodies. The builders take answers of earlier commands and put them back into later
// requests, as the page does, so a test can alter one field on the way.
class ReportCommandsTest : public testing::InProcessCommands {
 protected:
  void SetUp() override {
    InProcessCommands::SetUp();
    if (HasFatalFailure()) return;
    ApplicationHandle handle;
    // The lookup runs when a command asks for the folder, not when the fixture starts, so a test
    // can switch pictures_missing_ between two calls. It captures this, which holds because
    // TearDown destroys the dispatcher before the fixture goes.
    handle.pictures_dir = [this]() -> std::expected<fs::path, app::FolderUnavailable> {
      if (pictures_missing_) return std::unexpected(app::FolderUnavailable{"no XDG folder"});
      return pictures();
    };
    start(std::move(handle));
  }
  // The fixture does not create this folder. A test can therefore take its absence as proof that
  // no export has written anything.
  fs::path pictures() const { return root() / "Pictures"; }

  // Returns the error code of a call that is expected to fail. An answer without a code comes back
  // whole in angle brackets, so the failed comparison prints what was really answered.
  std::string code(std::string_view name, std::string_view body) {
    CommandAnswer answer = call(name, body);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << answer.body;
    auto value = json::parse(answer.body);
    if (!value || !value->is_object() || !value->as_object().find("code")) return "<" + answer.body + ">";
    return value->as_object().find("code")->as_string();
  }
  static std::string text(const json::Value& v) { return json::to_compact_text(v); }
  // A missing key is recorded as a failure and answered with a shared null value, so the test goes
  // on without a null dereference. The result refers into v, so v must outlive it. A key that is
  // present with a null value passes, which lets a test tell null from absent.
  static const json::Value& at(const json::Value& v, std::string_view key) {
    static const json::Value kNull;
    const json::Value* found = v.is_object() ? v.as_object().find(key) : nullptr;
    EXPECT_NE(found, nullptr) << key << " in " << text(v);
    return found ? *found : kNull;
  }
  // Takes v by value and returns the altered copy, so the caller's original stays as the command
  // answered it. v must be an object.
  static json::Value with(json::Value v, std::string_view key, json::Value value) {
    v.as_object().insert_or_assign(std::string(key), std::move(value));
    return v;
  }

  // A captured reference and one inspection of it.
  std::pair<json::Value, json::Value> inspected() {
    // The ROI name holds a character outside ASCII, so the exports have to carry such text as
    // well. inspect() repeats this ROI unchanged.
    json::Value reference = ok("capture_reference",
        R"({"request":{"cameraName":"Front","requestedResolution":"1280 x 720","rois":[)"
        R"({"id":"a","name":"槽 A","rect":{"x":100,"y":100,"width":200,"height":150},"isAlignmentRoi":false}]}})");
    return {reference, inspect(reference)};
  }
  // Each successful call adds one kept result for the same reference, which the tests use to push
  // out older ones. Alignment is off, so no alignment ROI is named.
  json::Value inspect(const json::Value& reference) {
    return ok("inspect_reference", R"({"request":{"reference":)" + text(reference) +
        R"(,"rois":[{"id":"a","name":"槽 A","rect":{"x":100,"y":100,"width":200,"height":150},"isAlignmentRoi":false}],)"
        R"("comparison":{"differenceThresholdPercent":2,"pixelThreshold":40,"noiseReductionEnabled":false},)"
        R"("alignment":{"enabled":false,"maximumSearchRangePixels":40,"minimumScore":0.5,)"
        R"("localRefinementEnabled":false,"localSearchRangePixels":0,"minimumLocalMatchScore":0.5}}})");
  }
  // The one switch turns the PDF, the CSV and the annotated pictures on or off together. The
  // project name has a space on both sides so that a test can see it trimmed.
  static std::string export_body(const json::Value& reference, const json::Value& result, bool flags = true) {
    const std::string f = flags ? "true" : "false";
    return R"({"request":{"projectName":" 项目 ","frameSource":"Synthetic camera","reference":)" + text(reference) +
           R"(,"result":)" + text(result) + R"(,"includePdf":)" + f + R"(,"includeCsv":)" + f +
           R"(,"includeAnnotatedImage":)" + f + "}}";
  }

  // The evidence identity of a freshly served preview frame.
  std::string displayed() {
    // A new frame is fetched for each call. Its identity is the 32 characters after the first 8
    // bytes, and the JPEG follows them.
    CommandAnswer frame = call("get_preview_frame", "{}");
    EXPECT_EQ(frame.kind, CommandAnswer::Kind::bytes);
    return frame.body.substr(8, 32);
  }
  // The two points lie 200 pixels apart on one row, so real_mm = 20 means 0.1 mm for a pixel and
  // 30 means 0.15 mm.
  json::Value calibrate(const std::string& evidence, int real_mm) {
    return ok("calibrate_measurement", R"({"request":{"evidenceId":")" + evidence +
        R"(","point1":{"x":100,"y":400},"point2":{"x":300,"y":400},"realDistanceMillimeters":)" +
        std::to_string(real_mm) + R"(,"frameSize":{"width":1280,"height":720},"createdAtMs":5}})");
  }
  // The geometry is raw JSON and the label is built from the id, so "m1" is labelled "L m1". The
  // evidence should be the frame the calibration was made on, as it is in the calls below.
  json::Value measure(const std::string& evidence, const std::string& id, const std::string& geometry,
                      const json::Value& calibration) {
    return ok("evaluate_manual_measurement", R"({"request":{"evidenceId":")" + evidence + R"(","definition":{"id":")" +
        id + R"(","label":"L )" + id + R"(","geometry":)" + geometry + R"(},"calibration":)" + text(calibration) +
        R"(,"frameSize":{"width":1280,"height":720}}})");
  }
  // Results are joined with commas, and an empty list gives "results":[], which the export must
  // refuse. A default json::Value as calibration stands for a request without one.
  static std::string measurement_body(const std::vector<json::Value>& results, const json::Value& calibration,
                                      std::string source = "Synthetic camera") {
    std::string list;
    for (const auto& r : results) list += (list.empty() ? "" : ",") + text(r);
    return R"({"request":{"projectName":"P","frameSource":")" + source +
           R"(","frameSize":{"width":1280,"height":720},"calibration":)" + text(calibration) + R"(,"results":[)" + list +
           R"(],"includePdf":true,"includeCsv":true,"includeAnnotatedImage":true}})";
  }

  bool pictures_missing_ = false;
};

TEST_F(ReportCommandsTest, AnInspectionIsExportedFromTheKeptResult) {
  auto [reference, result] = inspected();
  // If the decision were already "ng", the edit below would change nothing and the test would
  // prove nothing.
  ASSERT_EQ(at(result, "decision").as_string(), "ok") << text(result);
  // The page shows another decision; the report is made from the kept result.
  json::Value edited = with(result, "decision", json::Value(std::string("ng")));
  // The edited result is sent, but the document written must equal the unedited one. The evidence
  // context id is left alone, so the kept result can still be found.
  json::Value receipt = ok("export_inspection_report", export_body(reference, edited));
  const std::string id = at(receipt, "reportId").as_string();
  EXPECT_TRUE(id.starts_with("inspection-")) << id;
  const fs::path folder = pictures() / "KESTRUM Studio" / "Inspections" / id;
  EXPECT_EQ(at(receipt, "outputFolder").as_string(), folder.string());
  // With all switches on there are eight files. The difference highlight and the annotated
  // reference come from the annotated image switch, since both are missing from the bare export
  // below.
  EXPECT_EQ(platform::testing::list_names(folder),
            (std::vector<std::string>{"current_raw.jpg", "difference_highlight.jpg", "inspection_report.pdf",
                                      "inspection_result.json", "inspection_results.csv", "paid-result-manifest.json",
                                      "reference_annotated.jpg", "reference_raw.jpg"}));
  auto document = json::parse(platform::testing::read_file(folder / "inspection_result.json").value_or(""));
  ASSERT_TRUE(document);
  EXPECT_EQ(text(at(*document, "result")), text(result));
  // The request carried " 项目 ", so the name was trimmed before it was written.
  EXPECT_EQ(at(*document, "projectName").as_string(), "项目");
  EXPECT_EQ(text(at(*document, "artifacts")), text(receipt));

  // The same kept result is exported a second time: an export does not use it up, and the new
  // report gets its own id and folder.
  json::Value bare = ok("export_inspection_report", export_body(reference, result, false));
  EXPECT_NE(at(bare, "reportId").as_string(), id);
  EXPECT_EQ(platform::testing::list_names(at(bare, "outputFolder").as_string()),
            (std::vector<std::string>{"current_raw.jpg", "inspection_result.json", "paid-result-manifest.json",
                                      "reference_raw.jpg"}));
  EXPECT_TRUE(at(receipt, "csvPath").is_string());
  // at() fails on a missing key, so this asks for the four paths to be present and null, not left
  // out of the receipt.
  for (const char* key : {"csvPath", "pdfPath", "annotatedImagePath", "referenceAnnotatedImagePath"}) {
    EXPECT_TRUE(at(bare, key).is_null()) << key;
  }
}

TEST_F(ReportCommandsTest, InspectionExportsThatNoLongerMatchAreRefusedAndWriteNothing) {
  auto [reference, result] = inspected();
  struct Case {
    const char* name;
    json::Value reference, result;
    const char* code;
  };
  // The id still fits the result while the hash of the picture does not, so this must reach the
  // evidence check. Changing the id instead stops at the reference check.
  json::Value other_picture = with(reference, "rawImageSha256", json::Value(std::string(64, '0')));
  json::Value other_reference = with(reference, "id", json::Value(std::string("other")));
  json::Value wider = with(result, "frameSize", *json::parse(R"({"width":1920,"height":1080})"));
  // Each row alters one field of a pair that exports well otherwise, so the code has a single
  // cause. The unknown context has the 32 characters of a real id, so it is refused for not being
  // kept and not for its length.
  const Case cases[] = {
      {"a result of another reference", other_reference, result, "inspection_report_reference_mismatch"},
      {"the same reference with another picture", other_picture, result, "inspection_report_evidence_mismatch"},
      {"no evidence context", reference, with(result, "evidenceContextId", json::Value(std::string())),
       "inspection_report_evidence_missing"},
      {"an unknown evidence context", reference, with(result, "evidenceContextId", json::Value(std::string(32, 'f'))),
       "inspection_report_evidence_missing"},
      {"another frame size", reference, wider, "inspection_report_frame_mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code("export_inspection_report", export_body(c.reference, c.result)), c.code);
  }
  // The request itself is valid here, so the missing folder is the only reason left to refuse it.
  // The text given by the lookup in SetUp ends up at the end of the message.
  pictures_missing_ = true;
  CommandAnswer no_pictures = call("export_inspection_report", export_body(reference, result));
  EXPECT_EQ(no_pictures.body,
            R"({"code":"pictures_directory_unavailable","message":"Unable to locate the Pictures directory: no XDG folder","recoverable":true})");
  // Covers the refusals above as well: none of them created even the Pictures folder.
  EXPECT_FALSE(fs::exists(pictures()));

  // Seven newer inspections keep it; the eighth evicts it.
  pictures_missing_ = false;
  for (int i = 0; i < 7; ++i) inspect(reference);
  EXPECT_EQ(call("export_inspection_report", export_body(reference, result, false)).kind, CommandAnswer::Kind::json);
  // The export just made does not renew the place of its result. This inspection still pushes it
  // out, so the age of a result counts and not its last use.
  inspect(reference);
  EXPECT_EQ(code("export_inspection_report", export_body(reference, result)), "inspection_report_evidence_missing");
}

TEST_F(ReportCommandsTest, ManualMeasurementsAreExportedAndRefusedWhenTheyNoLongerMatch) {
  // The calibration and all four measurements use this one frame, as the export demands a single
  // evidence identity.
  const std::string evidence = displayed();
  const json::Value calibration = calibrate(evidence, 20);
  ASSERT_TRUE(calibration.is_object());
  // At 0.1 mm for a pixel the line is 150 pixels or 15 mm and the rectangle 12 × 8 mm. The three
  // circle points lie 100 pixels from (600, 400), which gives a radius of 10 mm. Points on one
  // line would not define a circle.
  const std::vector<json::Value> results{
      measure(evidence, "m1", R"({"type":"line","point1":{"x":100,"y":420},"point2":{"x":250,"y":420}})", calibration),
      measure(evidence, "m2", R"({"type":"rectangle","rect":{"x":400,"y":200,"width":120,"height":80}})", calibration),
      measure(evidence, "m3", R"({"type":"circle","point1":{"x":600,"y":300},"point2":{"x":700,"y":400},"point3":{"x":600,"y":500}})", calibration),
      measure(evidence, "m4", R"({"type":"polygon","points":[{"x":50,"y":50},{"x":150,"y":60},{"x":90,"y":140}]})", calibration),
  };
  // An error answer is an object too, so the measurementId is asked for before the values are used
  // as results.
  for (const auto& r : results) ASSERT_TRUE(r.is_object() && r.as_object().find("measurementId")) << text(r);

  json::Value receipt = ok("export_manual_measurement_report", measurement_body(results, calibration));
  const std::string id = at(receipt, "reportId").as_string();
  EXPECT_TRUE(id.starts_with("measurement-")) << id;
  const fs::path folder = pictures() / "KESTRUM Studio" / "Measurements" / id;
  EXPECT_EQ(platform::testing::list_names(folder),
            (std::vector<std::string>{"current_raw.jpg", "measurement_annotated.jpg", "measurement_report.pdf",
                                      "measurement_result.json", "measurement_results.csv",
                                      "paid-result-manifest.json"}));
  const std::string csv = platform::testing::read_file(folder / "measurement_results.csv").value_or("");
  // Five line ends: one for each of the four measurements and one more line. A measurement left
  // out or split over two lines would change the count.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5) << csv;

  // Another calibration, results of two frames, none, and another source.
  const std::string second = displayed();
  const json::Value recalibrated = calibrate(second, 30);
  // Measured on the second frame with that frame's calibration, so it is valid on its own and
  // wrong only beside results of the first frame.
  const json::Value elsewhere =
      measure(second, "m9", R"({"type":"line","point1":{"x":10,"y":10},"point2":{"x":90,"y":10}})", recalibrated);
  struct Case {
    const char* name;
    std::string body;
    const char* code;
  };
  // A measurement id that is unknown on a known frame is a mismatch, while a frame without kept
  // measurements is missing evidence. The rows differ from the good request in one respect each,
  // so the two codes stay apart.
  const Case cases[] = {
      {"another calibration", measurement_body(results, recalibrated), "measurement_report_calibration_mismatch"},
      {"no calibration", measurement_body(results, json::Value()), "measurement_report_calibration_mismatch"},
      {"results of two frames", measurement_body({results[0], elsewhere}, calibration), "measurement_report_evidence_mismatch"},
      {"no results", measurement_body({}, calibration), "measurement_report_empty"},
      {"another frame source", measurement_body(results, calibration, "Other"), "measurement_report_source_mismatch"},
      {"an unknown measurement", measurement_body({with(results[0], "measurementId", json::Value(std::string("zz")))}, calibration),
       "measurement_report_evidence_mismatch"},
      {"a frame never measured", measurement_body({with(results[0], "evidenceId", json::Value(std::string(32, '1')))}, calibration),
       "measurement_report_evidence_missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code("export_manual_measurement_report", c.body), c.code);
  }
  // The parent is the Measurements folder, and its one entry is the first report, so none of the
  // refused exports left a folder.
  EXPECT_EQ(platform::testing::list_names(folder.parent_path()).size(), 1u);
  // The later frame exports on its own.
  EXPECT_EQ(call("export_manual_measurement_report", measurement_body({elsewhere}, recalibrated)).kind,
            CommandAnswer::Kind::json);
}

TEST_F(ReportCommandsTest, AWorkUnitThatStopsAnswersItsTaskFailure) {
  auto [reference, result] = inspected();
  // Set after inspected() has made its calls, and for the export alone, so the result to be
  // exported is a good one.
  runtime_->inject_work_unit_fault("export_inspection_report");
  CommandAnswer answer = call("export_inspection_report", export_body(reference, result));
  EXPECT_TRUE(answer.body.starts_with(
      R"({"code":"inspection_report_task_failed","message":"Inspection report generation stopped unexpectedly: )"))
      << answer.body;
  EXPECT_TRUE(answer.body.ends_with(R"(","recoverable":false})")) << answer.body;

  const std::string evidence = displayed();
  const json::Value calibration = calibrate(evidence, 20);
  const json::Value line =
      measure(evidence, "m1", R"({"type":"line","point1":{"x":100,"y":420},"point2":{"x":250,"y":420}})", calibration);
  // The first fault was not cleared, yet the calls above succeed, because a fault applies to the
  // command it names.
  runtime_->inject_work_unit_fault("export_manual_measurement_report");
  CommandAnswer measured = call("export_manual_measurement_report", measurement_body({line}, calibration));
  EXPECT_TRUE(measured.body.starts_with(
      R"({"code":"measurement_report_task_failed","message":"Measurement report generation stopped unexpectedly: )"))
      << measured.body;
}

// The opener is looked up on PATH; a script first on it records what it was asked to open.
class RecordingOpener {
 public:
  // Must be built before the command that opens a folder and must live until the record has been
  // read, since the destructor puts the old PATH back.
  explicit RecordingOpener(const fs::path& dir) : record_(dir / "opened.txt") {
    fs::create_directories(dir / "bin");
    const fs::path script = dir / "bin" / "xdg-open";
    // The script appends its arguments one to a line, so a second call or an extra argument would
    // show in the record. The unnamed stream is closed at the end of this statement, so the script
    // is complete before it can be run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record_.string() << "'\n";
    // A newly written file is not executable, and a search of PATH would not run it without this
    // permission.
    fs::permissions(script, fs::perms::owner_all);
    const char* path = getenv("PATH");
    saved_ = path ? path : "";
    // The folder goes in front so that this script is found before an installed opener. The old
    // PATH stays behind it for everything else. The environment belongs to the whole process, so
    // the dispatcher's threads see the change as well.
    setenv("PATH", ((dir / "bin").string() + ":" + saved_).c_str(), 1);
  }
  ~RecordingOpener() { setenv("PATH", saved_.c_str(), 1); }
  // The opener may still be running when the command has answered, so the file is polled: 250
  // times 20 ms, about five seconds. The line end at the back shows that the line was written out
  // in full, so a half-written path is not returned.
  std::string wait_for_record() const {
    for (int i = 0; i < 250; ++i) {
      auto text = platform::testing::read_file(record_);
      if (text && !text->empty() && text->back() == '\n') return *text;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "<nothing opened>";
  }

 private:
  fs::path record_;
  std::string saved_;
};

TEST_F(ReportCommandsTest, OpenReportOutputChecksTheIdentifierFirstAndOpensOnlyAnExistingFolder) {
  struct Case {
    const char* kind;
    const char* id;
    const char* code;
  };
  // The two "Job" rows show the order of the checks: with a bad identifier the identifier is
  // reported, and the kind only once the identifier is well formed. The backslash row is escaped
  // twice, in C++ and in JSON, and arrives as a\b. The last row passes both checks and fails
  // because no such folder exists.
  const Case cases[] = {
      {"inspection", "..", "report_id_invalid"},       {"inspection", "a/b", "report_id_invalid"},
      {"inspection", "a\\\\b", "report_id_invalid"},   {"inspection", "a.b", "report_id_invalid"},
      {"inspection", "a b", "report_id_invalid"},      {"Job", "", "report_id_invalid"},
      {"Job", "job-1-abcdef01", "report_kind_invalid"}, {"inspections", "x", "report_kind_invalid"},
      {"measurement", "measurement-1-00000000", "output_folder_not_found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.id);
    EXPECT_EQ(code("open_report_output", std::string(R"({"reportKind":")") + c.kind + R"(","reportId":")" + c.id + "\"}"),
              c.code);
  }

  auto [reference, result] = inspected();
  json::Value receipt = ok("export_inspection_report", export_body(reference, result, false));
  // Placed after the export and before the open call, so the record can hold nothing but that
  // call.
  RecordingOpener opener(root() / "opener");
  CommandAnswer opened = call("open_report_output", R"({"reportKind":"inspection","reportId":")" +
                                                        at(receipt, "reportId").as_string() + "\"}");
  EXPECT_EQ(opened.body, "null");
  // The whole record is compared: one line with the folder from the receipt, so the opener ran
  // with that single argument.
  EXPECT_EQ(opener.wait_for_record(), at(receipt, "outputFolder").as_string() + "\n");
}

}  // namespace
}  // namespace kestrum::app
