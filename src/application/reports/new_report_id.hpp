// Report names and folders: an identifier is the kind's prefix, "-", the creation time in
// milliseconds and "-" with the first 8 hex digits of a new version-4 UUID, so it holds only
// lower-case letters, digits and "-"; its folder is Pictures/"KESTRUM Studio"/<kind folder>/<id>.
//
// Usage (export commands):
//   const ReportName name = new_report_id(kInspectionReportPrefix, clock, uuids);
//   const auto folder = report_kind_root(pictures, "Inspections") / name.report_id;
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/file_system.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application {

inline constexpr std::string_view kReportRootFolder = "KESTRUM Studio";
inline constexpr std::string_view kInspectionReportPrefix = "inspection";
inline constexpr std::string_view kMeasurementReportPrefix = "measurement";
inline constexpr std::string_view kJobReportPrefix = "job";

struct ReportName {
  std::string report_id;
  std::uint64_t created_at_ms = 0;  // also the createdAtMs of its documents and receipt
};

// Reads the clock once and takes one UUID.
ReportName new_report_id(std::string_view prefix, const platform::Clock& clock, platform::UuidSource& uuids);

// Pictures/"KESTRUM Studio"/<kind folder> ("Inspections", "Measurements", "JobReports").
platform::Path report_kind_root(const platform::Path& pictures, std::string_view kind_folder);

}  // namespace kestrum::application
