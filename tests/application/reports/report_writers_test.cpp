// The two report writers on small real inspections and measurements: the files of each flag
// set and what the receipt names, the JSON document built from the kept record (trimmed
// names, null for a non-finite number), the picture the PDF carries, the frame checks, and a
// failure at each file in turn, which keeps the files before it and writes no result JSON.
#include <gtest/gtest.h>

#include <limits>

#include "application/reports/report_fixture.hpp"
#include "application/reports/write_inspection_report.hpp"
#include "application/reports/write_measurement_report.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::application {
namespace {

using platform::FsOperation;
using platform::Path;
using platform::testing::list_names;
using platform::testing::read_file;
using testing::frame_with_block;
using testing::grey_frame;

// GoogleTest builds a new fixture for each test, so every test starts with its own temporary
// folder, full-size frames and an unused fault counter. The helpers read the members at the time
// of the call: a test changes name, current or reference first and then calls inspect or measure.
class ReportWriters : public ::testing::Test {
 protected:
  std::expected<model::ReportArtifactReceipt, model::CommandError> inspect(
      const model::InspectionReportExportRequest& record) {
    return write_inspection_report(ports, root, name, record, current, reference);
  }
  std::expected<model::ReportArtifactReceipt, model::CommandError> measure(
      const model::ManualMeasurementReportExportRequest& record) {
    return write_measurement_report(ports, root, name, record, current);
  }
  // Worked out from the name on each call, so giving a new report_id also moves the folder that
  // the checks look at.
  Path folder() const { return root / name.report_id; }
  // Also checks that the file ends in a newline. A file that is missing or does not parse is
  // recorded as a failure, and a default value is returned in place of a dereferenced error.
  json::Value document(std::string_view file) const {
    auto text = read_file(folder() / file);
    EXPECT_TRUE(text);
    EXPECT_TRUE(text && !text->empty() && text->back() == '\n');
    auto value = json::parse(text.value_or(""));
    EXPECT_TRUE(value) << text.value_or("");
    return value ? *value : json::Value();
  }
  static std::string member(const json::Value& v, std::string_view key) {
    const json::Value* found = v.as_object().find(key);
    // A missing key reads "<absent>" while a key holding null reads "null", so a test can tell the
    // two apart.
    return found ? json::to_compact_text(*found) : "<absent>";
  }

  platform::testing::TempDir temp;
  // This path is not created here: the writers have to make the folders, and one test relies on
  // the root not existing after a refusal. It is built from temp, which therefore has to be
  // declared first.
  Path root = temp.path() / "Pictures" / "KESTRUM Studio" / "Inspections";
  ReportName name{"inspection-1700000000123-0a1b2c3d", 1700000000123};
  platform::PosixFileSystem posix;
  platform::FaultInjectingFileSystem faults{posix};
  platform::SequenceUuidSource uuids;
  // The ports work on faults and uuids as they stand, so a fault set later by a test still reaches
  // the writer. Both have to be declared before this member, and posix before faults.
  platform::DurablePorts ports{faults, uuids};
  std::vector<std::uint8_t> reference = grey_frame(100);
  std::vector<std::uint8_t> current = frame_with_block();
};

TEST_F(ReportWriters, TheInspectionFolderHoldsTheFilesOfItsFlagsAndTheReceiptNamesThem) {
  struct Case {
    bool annotated, csv, pdf;
    std::vector<std::string> files;
  };
  // The names are in sorted order, as list_names returns them. The two raw pictures and the result
  // JSON appear in every case because no flag governs them.
  const Case cases[] = {
      {true, true, true,
       {"current_raw.jpg", "difference_highlight.jpg", "inspection_report.pdf", "inspection_result.json",
        "inspection_results.csv", "reference_annotated.jpg", "reference_raw.jpg"}},
      {false, false, false, {"current_raw.jpg", "inspection_result.json", "reference_raw.jpg"}},
      {false, true, false, {"current_raw.jpg", "inspection_result.json", "inspection_results.csv", "reference_raw.jpg"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // A new id per case gives each its own folder, so files of an earlier case cannot hide a
    // missing one.
    name.report_id = "inspection-1-" + std::to_string(n++);
    auto record = testing::inspection_record(reference, current);
    // Guards the fixture, which keeps a default result when the engine fails; the cases below are
    // meant for an ng inspection.
    ASSERT_EQ(record.result.decision, model::ReferenceInspectionDecision::Ng);
    record.include_annotated_image = c.annotated;
    record.include_csv = c.csv;
    record.include_pdf = c.pdf;
    auto receipt = inspect(record);
    ASSERT_TRUE(receipt) << receipt.error().message;
    EXPECT_EQ(list_names(folder()), c.files);
    const std::string base = folder().string() + "/";
    EXPECT_EQ(receipt->output_folder, folder().string());
    EXPECT_EQ(receipt->result_json_path, base + "inspection_result.json");
    EXPECT_EQ(receipt->current_raw_image_path, base + "current_raw.jpg");
    EXPECT_EQ(receipt->reference_raw_image_path, base + "reference_raw.jpg");
    // Optional paths follow the flags: a file that was not asked for has no path in the receipt,
    // not an empty one.
    EXPECT_EQ(receipt->annotated_image_path.has_value(), c.annotated);
    EXPECT_EQ(receipt->reference_annotated_image_path.has_value(), c.annotated);
    EXPECT_EQ(receipt->csv_path.has_value(), c.csv);
    EXPECT_EQ(receipt->pdf_path.has_value(), c.pdf);

    const json::Value doc = document("inspection_result.json");
    EXPECT_EQ(member(doc, "reportId"), "\"" + name.report_id + "\"");
    // The time comes from the name's own field. The id used here holds only "1" in that place, so
    // reading it from the id would fail.
    EXPECT_EQ(member(doc, "createdAtMs"), "1700000000123");
    EXPECT_EQ(member(doc, "projectName"), "\"Line 3 检测\"");
    // The document repeats the receipt under "artifacts". The receipt's JSON is parsed and written
    // again so that both sides have the same compact form and spacing does not matter.
    EXPECT_EQ(member(doc, "artifacts"), json::to_compact_text(*json::parse(records::to_json(*receipt))));
  }
}

TEST_F(ReportWriters, TheHighlightPaintsTheNgBlockRedAndThePdfCarriesThePublishedPicture) {
  for (bool annotated : {true, false}) {
    SCOPED_TRACE(annotated);
    name.report_id = annotated ? "inspection-1-a" : "inspection-1-b";
    auto record = testing::inspection_record(reference, current);
    record.include_annotated_image = annotated;
    ASSERT_TRUE(inspect(record));
    const std::string pdf = read_file(folder() / "inspection_report.pdf").value_or("");
    const std::string carried = read_file(folder() / (annotated ? "difference_highlight.jpg" : "current_raw.jpg")).value_or("x");
    // The JPEG has to appear byte for byte, so the PDF embeds the published file and does not
    // encode the picture a second time.
    EXPECT_NE(pdf.find(carried), std::string::npos);
    if (annotated) {
      // With the highlight chosen, the raw picture must be absent from the PDF; it carries one or
      // the other.
      EXPECT_EQ(pdf.find(read_file(folder() / "current_raw.jpg").value_or("x")), std::string::npos);
    }
  }
}

TEST_F(ReportWriters, AnInspectionWithoutRoisHasAHeaderOnlyTable) {
  auto record = testing::inspection_record(reference, current);
  // The decision is set to ok as well, since an ng result with no ROI behind it would contradict
  // itself.
  record.result.roi_results.clear();
  record.result.decision = model::ReferenceInspectionDecision::Ok;
  ASSERT_TRUE(inspect(record));
  const std::string csv = read_file(folder() / "inspection_results.csv").value_or("");
  // The UTF-8 byte order mark is added when the file is written: the text from
  // build_inspection_results_csv starts directly with the header.
  ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF" "ReportId,ReferenceId,"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1);
}

TEST_F(ReportWriters, FramesThatDoNotMatchTheResultAreRefusedBeforeAnythingIsWritten) {
  auto record = testing::inspection_record(reference, current);
  // Cut only after the record is built, because the engine needs both frames at full size. One
  // byte less makes 2303 instead of 2304.
  current.pop_back();
  auto refused = inspect(record);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "report_frame_invalid");
  EXPECT_EQ(refused.error().message, "Expected 2304 RGB bytes for 32 x 24, received 2303.");
  // Restores the length of the current frame, so the second refusal can only come from the
  // reference.
  current.push_back(0);
  reference.resize(10);
  EXPECT_EQ(inspect(record).error().code, "report_frame_invalid");
  // Not even the parent folders exist, so both frames are checked before any directory is made.
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST_F(ReportWriters, AFailureAtEachFileKeepsTheFilesBeforeItAndWritesNoResultJson) {
  // The order here is the order in which the writer creates the files, and it must be kept in step
  // with it: entry n is the one whose creation fails. The result JSON comes last, so its presence
  // means that the other files were written.
  const std::vector<std::pair<std::string, std::string>> inspection_files{
      {"current_raw.jpg", "report_image"},        {"reference_raw.jpg", "report_image"},
      {"reference_annotated.jpg", "report_image"}, {"difference_highlight.jpg", "report_image"},
      {"inspection_results.csv", "inspection_csv"}, {"inspection_report.pdf", "inspection_pdf"},
      {"inspection_result.json", "inspection_result"}};
  for (std::size_t n = 0; n < inspection_files.size(); ++n) {
    SCOPED_TRACE(inspection_files[n].first);
    name.report_id = "inspection-2-" + std::to_string(n);
    // A fresh wrapper per round starts its count at zero. The count given to fail_at begins at 1,
    // hence n + 1.
    platform::FaultInjectingFileSystem failing{posix};
    failing.fail_at(FsOperation::create_exclusive, static_cast<int>(n) + 1);
    // The record has all three flags on, which is what makes seven files; with a flag off the
    // later positions would shift.
    auto refused = write_inspection_report({failing, uuids}, root, name, testing::inspection_record(reference, current),
                                           current, reference);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, inspection_files[n].second + "_write_failed");
    EXPECT_NE(refused.error().message.find("Unable to create temporary file '"), std::string::npos);
    std::vector<std::string> kept;
    for (std::size_t k = 0; k < n; ++k) kept.push_back(inspection_files[k].first);
    // The names were collected in write order, while list_names returns them sorted. For n = 0 the
    // list is empty: the folder exists but holds nothing.
    std::ranges::sort(kept);
    EXPECT_EQ(list_names(folder()), kept);
  }
}

TEST_F(ReportWriters, AFolderThatCannotBeCreatedIsNamedWithItsOwnCode) {
  faults.fail_at(FsOperation::mkdir, 1);
  auto refused = inspect(testing::inspection_record(reference, current));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "inspection_report_directory_failed");
  // The message names the complete report folder, and the text after the colon is left open
  // because it depends on the system.
  EXPECT_TRUE(refused.error().message.starts_with("Unable to create inspection report directory '" + folder().string() + "': "));
  EXPECT_TRUE(refused.error().recoverable);

  // A second wrapper is used because the counter in faults has already gone past its first mkdir.
  platform::FaultInjectingFileSystem failing{posix};
  failing.fail_at(FsOperation::mkdir, 1);
  // The root is still the one for inspections; the writer uses whatever root it is given, and the
  // error code tells the two kinds apart.
  name.report_id = "measurement-1-x";
  auto measurement = write_measurement_report({failing, uuids}, root, name, testing::measurement_record(), current);
  ASSERT_FALSE(measurement);
  EXPECT_EQ(measurement.error().code, "measurement_report_directory_failed");
}

TEST_F(ReportWriters, TheMeasurementFolderHoldsTheFilesOfItsFlags) {
  struct Case {
    bool annotated, csv, pdf;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {true, true, true,
       {"current_raw.jpg", "measurement_annotated.jpg", "measurement_report.pdf", "measurement_result.json",
        "measurement_results.csv"}},
      {false, false, true, {"current_raw.jpg", "measurement_report.pdf", "measurement_result.json"}},
      {false, false, false, {"current_raw.jpg", "measurement_result.json"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    name.report_id = "measurement-1-" + std::to_string(n++);
    auto record = testing::measurement_record();
    record.include_annotated_image = c.annotated;
    record.include_csv = c.csv;
    record.include_pdf = c.pdf;
    auto receipt = measure(record);
    ASSERT_TRUE(receipt) << receipt.error().message;
    EXPECT_EQ(list_names(folder()), c.files);
    // A measurement has a single frame, so both reference paths stay empty whatever the flags are.
    EXPECT_FALSE(receipt->reference_raw_image_path);
    EXPECT_FALSE(receipt->reference_annotated_image_path);
    EXPECT_EQ(receipt->annotated_image_path.has_value(), c.annotated);
    EXPECT_EQ(receipt->csv_path.has_value(), c.csv);
    EXPECT_EQ(receipt->pdf_path.has_value(), c.pdf);
    if (c.pdf) {
      const std::string pdf = read_file(folder() / "measurement_report.pdf").value_or("");
      // The same choice as for inspections: the annotated picture when it was published, otherwise
      // the raw frame, embedded unchanged.
      const std::string carried =
          read_file(folder() / (c.annotated ? "measurement_annotated.jpg" : "current_raw.jpg")).value_or("x");
      EXPECT_NE(pdf.find(carried), std::string::npos);
    }
  }
}

TEST_F(ReportWriters, TheMeasurementDocumentWritesNullForANonFiniteNumberAndNullWithoutCalibration) {
  auto record = testing::measurement_record();
  // Infinity takes the same path as NaN: JSON has no form for either, so the document holds null
  // and the table an empty cell. The first result has to be a line or std::get throws.
  std::get<model::ManualMeasurementMetricsLine>(record.results[0].metrics.value).length_millimeters =
      std::numeric_limits<double>::infinity();
  record.calibration.reset();
  record.project_name = "   ";
  ASSERT_TRUE(measure(record));
  const json::Value doc = document("measurement_result.json");
  EXPECT_EQ(member(doc, "calibration"), "null");
  // A name of blanks is trimmed to an empty string here; "N/A" is used only in the PDF lines.
  EXPECT_EQ(member(doc, "projectName"), "\"\"");
  // This reference points into doc, which must therefore stay alive until the last check on it.
  const json::Value& first = doc.as_object().find("results")->as_array().at(0);
  EXPECT_EQ(member(*first.as_object().find("metrics"), "lengthMillimeters"), "null");
  const std::string csv = read_file(folder() / "measurement_results.csv").value_or("");
  // Value is empty but the pixel distance of 29.00 remains, so one bad number does not blank the
  // row.
  EXPECT_NE(csv.find("\nm1,Gap,line,,mm,29.00,,"), std::string::npos) << csv;
}

TEST_F(ReportWriters, AMeasurementFailureAtEachFileKeepsTheFilesBeforeIt) {
  const std::vector<std::pair<std::string, std::string>> files{
      {"current_raw.jpg", "report_image"},         {"measurement_annotated.jpg", "report_image"},
      {"measurement_results.csv", "measurement_csv"}, {"measurement_report.pdf", "measurement_pdf"},
      {"measurement_result.json", "measurement_result"}};
  for (std::size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(files[n].first);
    name.report_id = "measurement-2-" + std::to_string(n);
    platform::FaultInjectingFileSystem failing{posix};
    // Each file is published by one rename, so the count selects the file. By then its temporary
    // file has been written, and the folder comparison below also shows that it was removed again.
    failing.fail_at(FsOperation::rename, static_cast<int>(n) + 1);
    auto refused = write_measurement_report({failing, uuids}, root, name, testing::measurement_record(), current);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, files[n].second + "_write_failed");
    std::vector<std::string> kept;
    for (std::size_t k = 0; k < n; ++k) kept.push_back(files[k].first);
    std::ranges::sort(kept);
    EXPECT_EQ(list_names(folder()), kept);
  }
}

}  // namespace
}  // namespace kestrum::application
