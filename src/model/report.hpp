// The report records: the receipt naming a report folder and its files, the export requests
// of the three report kinds, the result documents written into report folders, and the
// historical archive entries. Plain values; folders and files are the report writer's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/auto_measurement_results.hpp"
#include "model/enumerations.hpp"
#include "model/geometry.hpp"
#include "model/inspection.hpp"
#include "model/manual_measurement.hpp"
#include "model/reference.hpp"

namespace kestrum::model {

// The receipt and the three result documents all default to this one constant, so raising it moves
// four formats at once. The result manifest has its own version.
inline constexpr std::uint32_t kReportSchemaVersion = 1;

// The paths after result_json_path are optional, and none is not the same as empty text: an
// optional holding "" tests as present and compares unequal to none.
struct ReportArtifactReceipt {
  std::uint32_t schema_version = kReportSchemaVersion;  // read back without a version check
  std::string report_id;                                 // also the report folder's name
  std::uint64_t created_at_ms = 0;
  std::string output_folder;
  std::string result_json_path;
  std::optional<std::string> current_raw_image_path;
  std::optional<std::string> reference_raw_image_path;
  std::optional<std::string> reference_annotated_image_path;
  std::optional<std::string> annotated_image_path;
  std::optional<std::string> csv_path;
  std::optional<std::string> pdf_path;
  friend bool operator==(const ReportArtifactReceipt&, const ReportArtifactReceipt&) = default;
};

// The whole reference asset travels beside a result that holds only its own reference_id and
// frame_size. The type does not compare them, so the caller has to supply a matching pair.
struct InspectionReportExportRequest {
  std::string project_name;
  std::string frame_source;
  ReferenceAsset reference;
  ReferenceInspectionResult result;
  bool include_pdf = false;
  bool include_csv = false;
  bool include_annotated_image = false;
  friend bool operator==(const InspectionReportExportRequest&, const InspectionReportExportRequest&) = default;
};

struct ManualMeasurementReportExportRequest {
  std::string project_name;
  std::string frame_source;
  Size frame_size;
  // The results already hold their millimetre figures as stored numbers, so replacing the
  // calibration here does not change them.
  std::optional<CalibrationInfo> calibration;
  std::vector<ManualMeasurementResult> results;
  bool include_pdf = false;
  bool include_csv = false;
  bool include_annotated_image = false;
  friend bool operator==(const ManualMeasurementReportExportRequest&,
                         const ManualMeasurementReportExportRequest&) = default;
};

struct JobWorkflowResultSummary {
  std::string run_id;
  std::string recipe_name;
  std::string overall_status;  // free text, not matched against the run status texts
  std::string output_folder;
  std::optional<std::string> report_id;
  friend bool operator==(const JobWorkflowResultSummary&, const JobWorkflowResultSummary&) = default;
};

// Gathers parts that may each be absent. Manual measurements use an empty vector for that, so
// "none taken" and "not supplied" look alike, while the optional members can tell the two apart.
// Unlike the other two export requests, this one has no annotated image flag.
struct JobReportExportRequest {
  std::string project_name;
  std::string frame_source;
  std::optional<ReferenceInspectionResult> inspection_result;
  std::vector<ManualMeasurementResult> manual_measurement_results;
  std::optional<AutoMeasurementBatchResult> auto_measurement_result;
  std::optional<JobWorkflowResultSummary> workflow_result;
  // A receipt carries paths as text and not file contents, so copying this request copies no
  // report files.
  std::optional<ReportArtifactReceipt> inspection_artifacts;
  std::optional<ReportArtifactReceipt> manual_measurement_artifacts;
  bool include_pdf = false;
  bool include_csv = false;
  friend bool operator==(const JobReportExportRequest&, const JobReportExportRequest&) = default;
};

// Repeats the data members of InspectionReportExportRequest but not its include flags; the
// optional paths in artifacts show which outputs are named. report_id and created_at_ms exist both
// here and in artifacts, so code that fills one copy must fill the other.
struct InspectionResultDocument {
  std::uint32_t schema_version = kReportSchemaVersion;
  std::string report_id;
  std::uint64_t created_at_ms = 0;
  std::string project_name;
  std::string frame_source;
  ReferenceAsset reference;
  ReferenceInspectionResult result;
  ReportArtifactReceipt artifacts;
  friend bool operator==(const InspectionResultDocument&, const InspectionResultDocument&) = default;
};

// Stands to ManualMeasurementReportExportRequest as the inspection document does to its request:
// same data, no include flags. A member added to that request is not kept here unless it is added
// here too.
struct MeasurementResultDocument {
  std::uint32_t schema_version = kReportSchemaVersion;
  std::string report_id;
  std::uint64_t created_at_ms = 0;
  std::string project_name;
  std::string frame_source;
  Size frame_size;
  std::optional<CalibrationInfo> calibration;
  std::vector<ManualMeasurementResult> results;
  ReportArtifactReceipt artifacts;
  friend bool operator==(const MeasurementResultDocument&, const MeasurementResultDocument&) = default;
};

// Nests the entire request, so the include flags are kept, unlike in the other two documents. Up
// to three receipts can be present: artifacts for this report and two optional ones inside
// request.
struct JobReportDocument {
  std::uint32_t schema_version = kReportSchemaVersion;
  std::string report_id;
  std::uint64_t created_at_ms = 0;
  JobReportExportRequest request;
  ReportArtifactReceipt artifacts;
  friend bool operator==(const JobReportDocument&, const JobReportDocument&) = default;
};

// A saved result folder's list of its files with the SHA-256 of each, sorted by name.
inline constexpr std::uint32_t kResultManifestSchemaVersion = 1;

struct Artifact {
  std::string name;    // a plain file name inside the result folder
  // Compared as text and therefore case-sensitive: "AB" and "ab" are the same byte but unequal
  // strings.
  std::string sha256;  // 64 lower-case hex digits
  friend bool operator==(const Artifact&, const Artifact&) = default;
};

// Vector equality depends on order, so the sorting by name matters: a.csv, b.json and b.json,
// a.csv list the same files but compare unequal.
struct Manifest {
  std::uint32_t schema_version = kResultManifestSchemaVersion;
  std::vector<Artifact> files;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

struct HistoricalArchiveEntry {
  // Defaults to Workflow, so an entry of another kind must set it explicitly.
  HistoricalResultKind kind = HistoricalResultKind::Workflow;
  std::string id;  // the archive folder's name
  std::uint64_t created_at_ms = 0;
  friend bool operator==(const HistoricalArchiveEntry&, const HistoricalArchiveEntry&) = default;
};

// Gives only how many files there are; unlike Manifest, it holds no names or hashes.
struct HistoricalArchiveReceipt {
  std::string output_folder;
  std::uint32_t file_count = 0;
  friend bool operator==(const HistoricalArchiveReceipt&, const HistoricalArchiveReceipt&) = default;
};

}  // namespace kestrum::model
