// Report receipts, archive records and the report folder check of open_report_output.
#include <gtest/gtest.h>

#include "support/record_forms.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::records {
namespace {

using testing::expect_failures;
using testing::read_ok;

TEST(ReportArtifactReceiptRecord, FiveRequiredKeysReadAndSixPathsAreWrittenAsNull) {
  // Just the required members are given; the six absent paths become empty optionals.
  auto receipt = read_ok<model::ReportArtifactReceipt>(
      R"({"schemaVersion":2,"reportId":"r-1","createdAtMs":9,"outputFolder":"/o","resultJsonPath":"/o/job_report.json"})");
  EXPECT_EQ(receipt.schema_version, 2u);  // no version check on receipts
  // None of the six paths is dropped when empty, so a written receipt always has all eleven keys.
  EXPECT_EQ(to_json(receipt),
            R"({"schemaVersion":2,"reportId":"r-1","createdAtMs":9,"outputFolder":"/o","resultJsonPath":"/o/job_report.json",)"
            R"("currentRawImagePath":null,"referenceRawImagePath":null,"referenceAnnotatedImagePath":null,)"
            R"("annotatedImagePath":null,"csvPath":null,"pdfPath":null})");
  // The first row holds ten elements. The last path may be null, and as an object key it may be
  // absent, but in the array form its place must be filled, so reading stops at index 10.
  expect_failures<model::ReportArtifactReceipt>({
      {R"([1,"r",0,"/o","/o/a.json",null,null,null,null,null])",
       "invalid length 10, expected struct ReportArtifactReceipt with 11 elements"},
      {R"({"schemaVersion":1,"reportId":"r","createdAtMs":1.5,"outputFolder":"/o","resultJsonPath":"p"})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"schemaVersion":1,"reportId":"r","createdAtMs":1,"outputFolder":"/o"})",
       "missing field `resultJsonPath`"},
  });
}

TEST(HistoricalArchiveRecords, WrittenCompactInDeclaredOrder) {
  // Kinds are written in lower case with an underscore between words, as auto_measurement below
  // shows. A time of 0 is written as a number and not treated as unset.
  EXPECT_EQ(to_json(model::HistoricalArchiveEntry{model::HistoricalResultKind::Measurement, "a-1", 0}),
            R"({"kind":"measurement","id":"a-1","createdAtMs":0})");
  EXPECT_EQ(to_json(model::HistoricalArchiveEntry{model::HistoricalResultKind::AutoMeasurement, "b", 3}),
            R"({"kind":"auto_measurement","id":"b","createdAtMs":3})");
  EXPECT_EQ(to_json(model::HistoricalArchiveReceipt{}), R"({"outputFolder":"","fileCount":0})");
  EXPECT_EQ(to_json(std::vector<model::HistoricalArchiveEntry>{}), "[]");
}

TEST(ReportKindFolder, IdentifierIsCheckedBeforeKind) {
  // folder_or_code holds the folder name for rows that succeed and the error code for rows that do
  // not.
  struct Case {
    std::string_view id;
    std::string_view kind;
    std::string_view folder_or_code;
  };
  // The row with an empty id and the kind "nonsense" is wrong in both respects and settles the
  // order: the id error wins. Kinds must match exactly, so "Job" and "jobs" fail. Ids may hold
  // letters, digits, hyphens and underscores, as in job-1_A, but the two UTF-8 bytes of an
  // accented letter are refused.
  const Case kCases[] = {
      {"job-1_A", "job", "JobReports"},
      {"r", "inspection", "Inspections"},
      {"r", "measurement", "Measurements"},
      {"r", "Job", "report_kind_invalid"},
      {"r", "jobs", "report_kind_invalid"},
      {"a.b", "job", "report_id_invalid"},
      {"a/b", "job", "report_id_invalid"},
      {"a\\b", "job", "report_id_invalid"},
      {"", "job", "report_id_invalid"},
      {"", "nonsense", "report_id_invalid"},
      {"r\xc3\xa9", "job", "report_id_invalid"},
  };
  for (const auto& c : kCases) {
    auto folder = report_kind_folder(c.id, c.kind);
    // A row that succeeds when an error was expected still fails here, because the folder is then
    // compared with an error code.
    if (folder) {
      EXPECT_EQ(*folder, c.folder_or_code) << c.id << " " << c.kind;
      continue;
    }
    EXPECT_EQ(folder.error().code, c.folder_or_code) << c.id << " " << c.kind;
    EXPECT_TRUE(folder.error().recoverable);
    // The expected message follows from the expected code, so code and message cannot drift apart
    // unnoticed.
    EXPECT_EQ(folder.error().message, c.folder_or_code == kReportIdInvalidCode
                                          ? kReportIdInvalidMessage
                                          : kReportKindInvalidMessage);
  }
}

}  // namespace
}  // namespace kestrum::records
