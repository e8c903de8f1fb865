// JSON forms of the report export requests (read from command arguments; the job request
// is also written back into "job_report.json") and of the three result documents, written
// pretty with one final line feed (records::document_file_text). Report folders and files
// are the report writer's.
#pragma once

#include <string_view>

#include "model/report.hpp"
#include "records/auto_measurement_results.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"
#include "records/inspection.hpp"
#include "records/manual_measurement.hpp"
#include "records/reference.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::records {

// No member may be left out: a command argument without "includeCsv" is refused, not read as
// false. A further required member would likewise turn away callers that do not send it.
template <>
struct Describe<model::InspectionReportExportRequest> {
  using R = model::InspectionReportExportRequest;
  static constexpr std::string_view name = "InspectionReportExportRequest";
  static constexpr auto members = MemberList{
      required("projectName", &R::project_name),
      required("frameSource", &R::frame_source),
      required("reference", &R::reference),
      required("result", &R::result),
      required("includePdf", &R::include_pdf),
      required("includeCsv", &R::include_csv),
      required("includeAnnotatedImage", &R::include_annotated_image)};
};

// The frame size is given directly, as there is no reference record here to take it from. Only the
// calibration may be none, so measurements made without one can still be exported; the results
// member itself must be present.
template <>
struct Describe<model::ManualMeasurementReportExportRequest> {
  using R = model::ManualMeasurementReportExportRequest;
  static constexpr std::string_view name = "ManualMeasurementReportExportRequest";
  static constexpr auto members = MemberList{
      required("projectName", &R::project_name),
      required("frameSource", &R::frame_source),
      required("frameSize", &R::frame_size),
      none_able("calibration", &R::calibration),
      required("results", &R::results),
      required("includePdf", &R::include_pdf),
      required("includeCsv", &R::include_csv),
      required("includeAnnotatedImage", &R::include_annotated_image)};
};

// Member order matters to the array form. An array of four that ends with the output folder still
// reads, without a reportId; a member put after reportId, or reportId moved forward, would change
// what the positions mean.
template <>
struct Describe<model::JobWorkflowResultSummary> {
  using R = model::JobWorkflowResultSummary;
  static constexpr std::string_view name = "JobWorkflowResultSummary";
  // reportId may also be left off the end of the array form.
  static constexpr auto members =
      MemberList{required("runId", &R::run_id), required("recipeName", &R::recipe_name),
                 required("overallStatus", &R::overall_status),
                 required("outputFolder", &R::output_folder),
                 none_able_defaulted("reportId", &R::report_id)};
};

// The parts a job may lack can be none, but manualMeasurementResults cannot: a job without manual
// measurements must still send the member.
template <>
struct Describe<model::JobReportExportRequest> {
  using R = model::JobReportExportRequest;
  static constexpr std::string_view name = "JobReportExportRequest";
  // JobReportDocument nests this record whole, so a change to the list alters "job_report.json" as
  // well as the command argument.
  static constexpr auto members = MemberList{
      required("projectName", &R::project_name),
      required("frameSource", &R::frame_source),
      none_able("inspectionResult", &R::inspection_result),
      required("manualMeasurementResults", &R::manual_measurement_results),
      none_able("autoMeasurementResult", &R::auto_measurement_result),
      none_able("workflowResult", &R::workflow_result),
      none_able("inspectionArtifacts", &R::inspection_artifacts),
      none_able("manualMeasurementArtifacts", &R::manual_measurement_artifacts),
      required("includePdf", &R::include_pdf),
      required("includeCsv", &R::include_csv)};
};

// The project name, frame source, reference and result keep the keys they have in the export
// request, but its three include flags are not carried over. The table requires schemaVersion to
// be present and does not compare its number.
template <>
struct Describe<model::InspectionResultDocument> {
  using R = model::InspectionResultDocument;
  static constexpr std::string_view name = "InspectionResultDocument";
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version),
      required("reportId", &R::report_id),
      required("createdAtMs", &R::created_at_ms),
      required("projectName", &R::project_name),
      required("frameSource", &R::frame_source),
      required("reference", &R::reference),
      required("result", &R::result),
      required("artifacts", &R::artifacts)};
};

// The calibration has to stay able to be none for as long as the export request allows it, or a
// document written from an uncalibrated request could not be read back.
template <>
struct Describe<model::MeasurementResultDocument> {
  using R = model::MeasurementResultDocument;
  static constexpr std::string_view name = "MeasurementResultDocument";
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version),
      required("reportId", &R::report_id),
      required("createdAtMs", &R::created_at_ms),
      required("projectName", &R::project_name),
      required("frameSource", &R::frame_source),
      required("frameSize", &R::frame_size),
      none_able("calibration", &R::calibration),
      required("results", &R::results),
      required("artifacts", &R::artifacts)};
};

// Unlike the other two result documents, this one keeps the request as a nested record, so the
// include flags survive and the project name sits one level down, at request.projectName.
template <>
struct Describe<model::JobReportDocument> {
  using R = model::JobReportDocument;
  static constexpr std::string_view name = "JobReportDocument";
  static constexpr auto members =
      MemberList{required("schemaVersion", &R::schema_version), required("reportId", &R::report_id),
                 required("createdAtMs", &R::created_at_ms), required("request", &R::request),
                 required("artifacts", &R::artifacts)};
};

// Compiled once, in records/instantiate/report.cpp.
extern template struct RecordForms<model::InspectionReportExportRequest>;
// The extern lines keep each including source from instantiating the forms itself. A newly
// described type needs its line here and the matching definition in the instantiating source; the
// line alone can leave unresolved symbols at link time.
extern template struct RecordForms<model::ManualMeasurementReportExportRequest>;
extern template struct RecordForms<model::JobWorkflowResultSummary>;
extern template struct RecordForms<model::JobReportExportRequest>;
extern template struct RecordForms<model::InspectionResultDocument>;
extern template struct RecordForms<model::MeasurementResultDocument>;
extern template struct RecordForms<model::JobReportDocument>;

}  // namespace kestrum::records
