// JSON forms of the report receipt (the folder and each file a report export wrote) and of
// the historical archive records and the result manifest, plus the check of the report identifier and kind that
// name an existing report folder. Receipts are read back without a schema version check.
//
// Usage:
//   std::string text = records::to_json(receipt);                  // export command result
//   auto folder = records::report_kind_folder(report_id, report_kind);
//   if (!folder) return std::unexpected(folder.error());          // recoverable CommandError
//   // *folder is "Inspections", "Measurements" or "JobReports"
#pragma once

#include <expected>
#include <string_view>

#include "model/command_error.hpp"
#include "model/report.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

template <>
struct Describe<model::ReportArtifactReceipt> {
  using R = model::ReportArtifactReceipt;
  static constexpr std::string_view name = "ReportArtifactReceipt";
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version),
      required("reportId", &R::report_id),
      required("createdAtMs", &R::created_at_ms),
      required("outputFolder", &R::output_folder),
      required("resultJsonPath", &R::result_json_path),
      none_able("currentRawImagePath", &R::current_raw_image_path),
      none_able("referenceRawImagePath", &R::reference_raw_image_path),
      none_able("referenceAnnotatedImagePath", &R::reference_annotated_image_path),
      none_able("annotatedImagePath", &R::annotated_image_path),
      none_able("csvPath", &R::csv_path),
      none_able("pdfPath", &R::pdf_path)};
};

template <>
struct Describe<model::HistoricalArchiveEntry> {
  using R = model::HistoricalArchiveEntry;
  static constexpr std::string_view name = "HistoricalArchiveEntry";
  static constexpr auto members = MemberList{required("kind", &R::kind), required("id", &R::id),
                                             required("createdAtMs", &R::created_at_ms)};
};

template <>
struct Describe<model::HistoricalArchiveReceipt> {
  using R = model::HistoricalArchiveReceipt;
  static constexpr std::string_view name = "HistoricalArchiveReceipt";
  static constexpr auto members = MemberList{required("outputFolder", &R::output_folder),
                                             required("fileCount", &R::file_count)};
};

template <>
struct Describe<model::Artifact> {
  using R = model::Artifact;
  static constexpr std::string_view name = "Artifact";
  static constexpr auto members = MemberList{required("name", &R::name), required("sha256", &R::sha256)};
};

template <>
struct Describe<model::Manifest> {
  using R = model::Manifest;
  static constexpr std::string_view name = "Manifest";
  static constexpr auto members =
      MemberList{required("schemaVersion", &R::schema_version), required("files", &R::files)};
};

// Compiled once, in records/instantiate/report_receipt.cpp.
extern template struct RecordForms<model::ReportArtifactReceipt>;
extern template struct RecordForms<model::HistoricalArchiveEntry>;
extern template struct RecordForms<model::HistoricalArchiveReceipt>;
extern template struct RecordForms<model::Artifact>;
extern template struct RecordForms<model::Manifest>;

inline constexpr std::string_view kReportIdInvalidCode = "report_id_invalid";
inline constexpr std::string_view kReportIdInvalidMessage =
    "The report identifier contains unsupported path characters.";
inline constexpr std::string_view kReportKindInvalidCode = "report_kind_invalid";
inline constexpr std::string_view kReportKindInvalidMessage =
    "Report kind must be inspection, measurement, or job.";

// The identifier is checked first (non-empty ASCII letters, digits, "-" and "_"), so that
// no text that could leave the kind folder reaches a path; then the kind, exactly
// "inspection", "measurement" or "job". Gives the kind's folder under "KESTRUM Studio".
std::expected<std::string_view, model::CommandError> report_kind_folder(std::string_view report_id,
                                                                        std::string_view report_kind);

}  // namespace kestrum::records
