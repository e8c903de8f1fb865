// Report export requests (read from command arguments) and the three result documents
// (written pretty with one final line feed).
#include <gtest/gtest.h>

#include <string>

#include "support/record_forms.hpp"
#include "sample_documents.hpp"
#include "records/document.hpp"
#include "records/report.hpp"

namespace kestrum::records {
namespace {

using testing::expect_failures;
using testing::read_failure;
using testing::read_ok;

// A receipt with just its required keys, used below as a nested element; its object form may sit
// inside a request in array form.
constexpr std::string_view kReceipt =
    R"({"schemaVersion":1,"reportId":"r","createdAtMs":1,"outputFolder":"/o","resultJsonPath":"/o/a.json"})";

TEST(JobReportExportRequestRecord, OptionalMembersReadAsNone) {
  // includeAnnotatedImage is not a member of this request, so its value is skipped without a check
  // of its kind; a string does no harm there. An empty manualMeasurementResults is enough, but the
  // key must be present.
  auto request = read_ok<model::JobReportExportRequest>(
      R"({"projectName":"P","frameSource":"synthetic","manualMeasurementResults":[],"includePdf":true,)"
      R"("includeCsv":false,"includeAnnotatedImage":"ignored"})");
  EXPECT_FALSE(request.inspection_result);
  EXPECT_FALSE(request.auto_measurement_result);
  EXPECT_FALSE(request.workflow_result);
  EXPECT_FALSE(request.inspection_artifacts);
  EXPECT_FALSE(request.manual_measurement_artifacts);
  // The array row has nine elements for ten members and stops at index 9, the last of the two
  // flags.
  expect_failures<model::JobReportExportRequest>({
      {R"({"projectName":"P","frameSource":"s","includePdf":true,"includeCsv":false})",
       "missing field `manualMeasurementResults`"},
      {R"({"projectName":"P","frameSource":"s","manualMeasurementResults":[],"includePdf":1,"includeCsv":false})",
       "invalid type: integer `1`, expected a boolean"},
      {R"(["P","s",null,[],null,null,null,null,true])",
       "invalid length 9, expected struct JobReportExportRequest with 10 elements"},
  });
  // The workflow summary at index 5 has four of its five elements. Its report id comes last and
  // may be left off, unlike the null entries of the request itself, which hold their places so
  // that later elements keep their index.
  auto with_artifacts = read_ok<model::JobReportExportRequest>(
      std::string(R"(["P","s",null,[],null,["run","R","passed","/w"],)") + std::string(kReceipt) +
      ",null,false,true]");
  // The optional has to be filled before the lines below reach through it.
  ASSERT_TRUE(with_artifacts.workflow_result);
  EXPECT_FALSE(with_artifacts.workflow_result->report_id);
  EXPECT_EQ(with_artifacts.inspection_artifacts->report_id, "r");
}

TEST(JobWorkflowResultSummaryRecord, ReportIdMayBeLeftOff) {
  // overallStatus is free text: "anything" is accepted, so no list of known states is applied when
  // reading.
  EXPECT_FALSE(read_ok<model::JobWorkflowResultSummary>(R"({"runId":"a","recipeName":"R","overallStatus":"anything","outputFolder":"/w"})")
                   .report_id);
  EXPECT_EQ(read_ok<model::JobWorkflowResultSummary>(R"(["a","R","x","/w","rep"])").report_id, "rep");
  // With three elements the required outputFolder at index 3 is missing; the optional report id
  // after it is never reached.
  EXPECT_EQ(read_failure<model::JobWorkflowResultSummary>(R"(["a","R","x"])"),
            "invalid length 3, expected struct JobWorkflowResultSummary with 5 elements");
  // The empty report id is the last member written, so null is followed directly by the closing
  // brace.
  auto pretty = to_json_pretty(model::JobWorkflowResultSummary{"a", "R", "x", "/w", std::nullopt});
  ASSERT_TRUE(pretty);
  EXPECT_NE(pretty->find("\"reportId\": null\n}"), std::string::npos) << *pretty;
}

TEST(InspectionAndManualReportRequests, RequiredMembersAndNullCalibration) {
  // The nested records are produced by the writer instead of being typed out, so the comparisons
  // below also show that what to_json writes can be read back to an equal record.
  std::string reference = to_json(testing::sample_reference());
  model::ReferenceInspectionResult result;
  result.reference_id = "reference-7";
  std::string request = R"({"projectName":"P","frameSource":"camera","reference":)" + reference +
                        R"(,"result":)" + to_json(result) +
                        R"(,"includePdf":false,"includeCsv":true,"includeAnnotatedImage":false})";
  auto inspection = read_ok<model::InspectionReportExportRequest>(request);
  EXPECT_EQ(inspection.reference, testing::sample_reference());
  EXPECT_EQ(inspection.result, result);
  EXPECT_EQ(read_failure<model::InspectionReportExportRequest>("[]"),
            "invalid length 0, expected struct InspectionReportExportRequest with 7 elements");

  // Calibration is null and the frame size is in array form, both inside an object-form request.
  auto manual = read_ok<model::ManualMeasurementReportExportRequest>(
      R"({"projectName":"P","frameSource":"s","frameSize":[2,2],"calibration":null,"results":[],)"
      R"("includePdf":false,"includeCsv":false,"includeAnnotatedImage":true})");
  EXPECT_FALSE(manual.calibration);
  // Seven of eight elements: the null calibration counts as an element, and the flag at index 7 is
  // what is missing.
  EXPECT_EQ(read_failure<model::ManualMeasurementReportExportRequest>(R"(["P","s",[2,2],null,[],false,false])"),
            "invalid length 7, expected struct ManualMeasurementReportExportRequest with 8 elements");
}

TEST(ReportDocuments, PrettyTextEndsWithOneLineFeed) {
  model::MeasurementResultDocument document;
  document.report_id = "m-1";
  document.frame_size = {4, 3};
  document.artifacts.report_id = "m-1";
  auto text = document_file_text(document);
  ASSERT_TRUE(text);
  // The indentation in the searched text shows that the three members are at the top level and
  // follow one another directly.
  EXPECT_NE(text->find("\n  \"calibration\": null,\n  \"results\": [],\n  \"artifacts\": {\n"), std::string::npos)
      << *text;
  // The last three characters are compared, so the brace has to start its own line and a second
  // line feed at the end would fail.
  EXPECT_EQ(text->substr(text->size() - 3), "\n}\n");

  model::JobReportDocument job;
  job.request.workflow_result = model::JobWorkflowResultSummary{"run", "R", "passed", "/w", std::nullopt};
  auto job_text = document_file_text(job);
  ASSERT_TRUE(job_text);
  // rfind with position 0 can match only at the very start, which makes this a prefix test. The
  // prefix also shows a new document's defaults: schema version 1, an empty id and time 0.
  EXPECT_EQ(job_text->rfind("{\n  \"schemaVersion\": 1,\n  \"reportId\": \"\",\n  \"createdAtMs\": 0,\n  \"request\": {\n", 0),
            0u);
  // The four spaces before the brace place the workflow summary inside request, and its empty
  // report id is written as null there too.
  EXPECT_NE(job_text->find("\"reportId\": null\n    },\n    \"inspectionArtifacts\": null,"), std::string::npos)
      << *job_text;

  model::InspectionResultDocument inspection;
  inspection.reference = testing::sample_reference();
  auto inspection_text = document_file_text(inspection);
  ASSERT_TRUE(inspection_text);
  auto value = json::parse(*inspection_text);
  ASSERT_TRUE(value);
  // Parsing the file text and comparing values checks the content without depending on the layout;
  // both sides come from the same document.
  EXPECT_EQ(*value, to_value(inspection));
}

}  // namespace
}  // namespace kestrum::records
