// The unified job report: its table and PDF lines for a request with every result and for one
// with only a workflow run (NaN, quoting, value-less tools, N/A and the traceability ends),
// the files each flag set writes with the receipt naming them, and the empty request refused
// before any folder exists.
#include <gtest/gtest.h>

#include <cmath>

#include "application/reports/build_job_report_text.hpp"
#include "application/reports/report_fixture.hpp"
#include "application/reports/write_job_report.hpp"
#include "json/parse.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::application {
namespace {

using platform::testing::list_names;
using platform::testing::read_file;

// Fills one request with every kind of result and compares the CSV text, the PDF lines and the
// written files that come from it. The text tests compare whole outputs, so changing a value here
// means changing the expected rows below. The writer tests send the same request through a
// fault-injecting file system over a temporary folder, then clear flags or results to show what is
// left out.
model::JobReportExportRequest full_request() {
  using G = model::ManualMeasurementGeometry;
  using M = model::ManualMeasurementMetrics;
  model::JobReportExportRequest request;
  // The outer spaces must go: the expected line reads "Project: 项目 A".
  request.project_name = "  项目 A ";
  request.frame_source = "Synthetic camera";
  model::ReferenceInspectionResult inspection;
  inspection.decision = model::ReferenceInspectionDecision::Ng;
  // Printed with two decimals in the CSV (1.23) and three in the PDF lines (1.234).
  inspection.difference_percent = 1.2345;
  inspection.roi_count = 2;
  inspection.evidence_context_id = "ctx";
  request.inspection_result = inspection;
  // The comma in the name forces quotes in the CSV but not in the PDF lines. Of the two metrics
  // only 14.5 is reported, as 14.50 mm; the 29.0 appears in neither output.
  request.manual_measurement_results = {
      testing::measured("m1", "Gap, left", G{G::Line{{1, 1}, {30, 1}}}, M{M::Line{29.0, 14.5}})};
  model::AutoMeasurementBatchResult run;
  run.run_id = "run-9";
  // The counts are set by hand and printed as they stand, not recounted from the results: the
  // summary says 2 measured and 1 NG although Hole is not-run.
  run.measured_count = 2;
  run.ok_count = 1;
  run.ng_count = 1;
  model::AutoMeasurementToolResult width;
  width.tool_name = "Width";
  width.status = model::AutoMeasurementResultStatus::Ok;
  // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01,
  // while three give 1.005. Two values make two CSV rows but share one PDF line.
  width.values = {model::AutoMeasurementValue{"W", 3.0, std::nullopt, 1.005, "mm", {}},
                  model::AutoMeasurementValue{"H", 2.0, std::nullopt, 2.0, "mm", {}}};
  // A tool without values still gets one CSV row, with value and unit left blank, so it does not
  // drop out of the table.
  model::AutoMeasurementToolResult hole;
  hole.tool_name = "Hole";
  hole.status = model::AutoMeasurementResultStatus::NotRun;
  run.results = {width, hole};
  request.auto_measurement_result = run;
  // The quotes in the name must come out doubled inside a quoted CSV field.
  request.workflow_result = model::JobWorkflowResultSummary{"wf-1", "Recipe \"X\"", "passed", "/runs/1", "wf-report"};
  // Only the inspection gets a receipt, so the traceability lines show a real id for it and "Not
  // exported separately" for the manual report. The workflow's id comes from its own summary.
  model::ReportArtifactReceipt inspection_report;
  inspection_report.report_id = "inspection-1-aaaaaaaa";
  request.inspection_artifacts = inspection_report;
  request.include_csv = true;
  request.include_pdf = true;
  return request;
}

TEST(JobReportTextTest, EveryResultGivesItsRowsAndLines) {
  const model::JobReportExportRequest request = full_request();
  // The last column links each row to its source: the evidence context, the measurement's evidence
  // id, the run id or the workflow id.
  EXPECT_EQ(build_job_results_csv(request),
            "section,name,status,value,unit,evidence_id\n"
            "inspection,reference inspection,ng,1.23,percent,ctx\n"
            "manual,\"Gap, left\",measured,14.50,mm," + std::string(32, 'e') + "\n"
            "auto,Width / W,ok,1.00,mm,run-9\n"
            "auto,Width / H,ok,2.00,mm,run-9\n"
            "auto,Hole,not-run,,,run-9\n"
            "workflow,\"Recipe \"\"X\"\"\",passed,,,wf-1\n");
  // The Hole line keeps its trailing separator because the value part after it is empty.
  EXPECT_EQ(build_job_report_lines(request),
            (std::vector<std::string>{"Project: 项目 A", "Frame source: Synthetic camera", "", "Result summary",
                                      "Inspection: ng | 2 ROI | 1.234% difference", "Manual Measurement: 1 result(s)",
                                      "Auto Measurement: 2 measured | 1 OK | 1 NG | 0 warning | 0 error",
                                      "Workflow: passed", "", "Manual Measurement results", "Gap, left | 14.50 mm", "",
                                      "Auto Measurement results", "Width | ok | W 1.005 mm | H 2.000 mm",
                                      "Hole | not-run | ", "", "Traceability",
                                      "Inspection evidence report: inspection-1-aaaaaaaa",
                                      "Manual evidence report: Not exported separately",
                                      "Workflow evidence report: wf-report"}));
}

TEST(JobReportTextTest, AWorkflowAloneAndANaNInspection) {
  model::JobReportExportRequest request;
  // A name of nothing but spaces counts as missing and prints N/A, as does the frame source that
  // is never set.
  request.project_name = "   ";
  request.workflow_result = model::JobWorkflowResultSummary{"wf-1", "R", "failed", "/runs/1", std::nullopt};
  EXPECT_EQ(build_job_results_csv(request), "section,name,status,value,unit,evidence_id\nworkflow,R,failed,,,wf-1\n");
  // The summary and traceability lines stay even for absent results, while the two detail sections
  // disappear with their headings.
  EXPECT_EQ(build_job_report_lines(request),
            (std::vector<std::string>{"Project: N/A", "Frame source: N/A", "", "Result summary",
                                      "Inspection: Not included", "Manual Measurement: 0 result(s)",
                                      "Auto Measurement: Not included", "Workflow: failed", "", "Traceability",
                                      "Inspection evidence report: Not exported separately",
                                      "Manual evidence report: Not exported separately",
                                      "Workflow evidence report: Not exported separately"}));
  model::ReferenceInspectionResult inspection;
  inspection.difference_percent = std::nan("");
  request.inspection_result = inspection;
  // NaN leaves the value cell blank but keeps the unit; the PDF line spells it out as NaN. The row
  // ends in a comma because no evidence context is set.
  EXPECT_NE(build_job_results_csv(request).find("inspection,reference inspection,ok,,percent,\n"), std::string::npos);
  // Index 4 follows the project, the frame source, a blank line and the summary heading.
  EXPECT_EQ(build_job_report_lines(request)[4], "Inspection: ok | 0 ROI | NaN% difference");
}

class JobReportWriterTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, and later ones use earlier ones: root needs temp,
  // faults needs posix, and ports needs faults and uuids.
  platform::testing::TempDir temp;
  platform::Path root = temp.path() / "JobReports";
  ReportName name{"job-1700000000123-0a1b2c3d", 1700000000123};
  platform::PosixFileSystem posix;
  platform::FaultInjectingFileSystem faults{posix};
  platform::SequenceUuidSource uuids;
  platform::DurablePorts ports{faults, uuids};
};

TEST_F(JobReportWriterTest, TheFlagsChooseTheFilesAndTheDocumentNamesItself) {
  auto receipt = write_job_report(ports, root, name, full_request());
  ASSERT_TRUE(receipt) << receipt.error().message;
  const platform::Path folder = root / name.report_id;
  EXPECT_EQ(list_names(folder), (std::vector<std::string>{"job_report.json", "job_report.pdf", "job_results.csv"}));
  EXPECT_EQ(receipt->csv_path, (folder / "job_results.csv").string());
  EXPECT_EQ(receipt->pdf_path, (folder / "job_report.pdf").string());
  EXPECT_FALSE(receipt->current_raw_image_path || receipt->annotated_image_path);
  // The byte order mark is added when the file is written; the text from build_job_results_csv
  // starts directly with "section".
  EXPECT_TRUE(read_file(folder / "job_results.csv").value_or("").starts_with("\xEF\xBB\xBFsection,"));
  const std::string json = read_file(folder / "job_report.json").value_or("");
  EXPECT_TRUE(json.ends_with("}\n"));
  auto document = json::parse(json);
  ASSERT_TRUE(document);
  const json::Value* artifacts = document->as_object().find("artifacts");
  ASSERT_NE(artifacts, nullptr);
  // The document has to hold its own final path, so that path must be known before the JSON is
  // written.
  EXPECT_EQ(artifacts->as_object().find("resultJsonPath")->as_string(), (folder / "job_report.json").string());

  model::JobReportExportRequest bare = full_request();
  bare.include_csv = bare.include_pdf = false;
  // JSON has no NaN, so the value must be written as null and not as a bare word that would break
  // parsing.
  bare.auto_measurement_result->results[0].values[0].value = std::nan("");
  // A second name gives this export its own folder, so the listing cannot pick up files of the
  // first.
  const ReportName second{"job-1700000000124-0a1b2c3e", 1700000000124};
  auto plain = write_job_report(ports, root, second, bare);
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(list_names(root / second.report_id), (std::vector<std::string>{"job_report.json"}));
  EXPECT_FALSE(plain->csv_path || plain->pdf_path);
  EXPECT_NE(read_file(root / second.report_id / "job_report.json").value_or("").find("\"value\": null"),
            std::string::npos);
}

TEST_F(JobReportWriterTest, AnEmptyRequestMakesNoFolder) {
  model::JobReportExportRequest request;
  // Asking for a CSV does not count as content; a request without results is still refused.
  request.include_csv = true;
  auto refused = write_job_report(ports, root, name, request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "job_report_empty");
  EXPECT_EQ(refused.error().message,
            "Run Inspection, Manual Measurement, Auto Measurement, or Workflow before exporting a Job Report.");
  // An empty log shows that the refusal comes before any file system call, not that a folder was
  // made and removed again.
  EXPECT_TRUE(faults.log().empty());

  // With a full request, a failed exclusive create surfaces under the CSV's own code and not a
  // general one.
  faults.fail_at(platform::FsOperation::create_exclusive, 1, EIO);
  auto failed = write_job_report(ports, root, name, full_request());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "job_report_csv_write_failed");
}

}  // namespace
}  // namespace kestrum::application
