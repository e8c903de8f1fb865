// The export tasks of the inspection, manual-measurement and job reports: the writer, then the
// manifest of the folder it wrote, under the folder's lock from the first file to the manifest.
// The receipt is answered only when both succeeded; a failed manifest step leaves the report's
// files in place and is the answer.
#pragma once

#include <expected>
#include <utility>

#include "application/archive/result_folder_lock.hpp"
#include "application/archive/write_report_result_manifest.hpp"

namespace kestrum::application {

template <typename Writer>
std::expected<model::ReportArtifactReceipt, model::CommandError> write_report_with_manifest(
    const platform::DurablePorts& ports, const platform::Path& report_folder, Writer&& writer) {
  const ResultFolderLock lock(report_folder);
  std::expected<model::ReportArtifactReceipt, model::CommandError> receipt = std::forward<Writer>(writer)();
  if (!receipt) return receipt;
  if (auto recorded = write_report_result_manifest(ports, *receipt); !recorded) {
    return std::unexpected(std::move(recorded.error()));
  }
  return receipt;
}

}  // namespace kestrum::application
