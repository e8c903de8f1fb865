// Records a written report's files (the result JSON first, then each evidence image, the CSV
// and the PDF the receipt names) in its folder's manifest. `report_artifact_names` is also the
// workflow output's source of the report files of a run.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "model/command_error.hpp"
#include "model/report.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<std::vector<std::string>, model::CommandError> report_artifact_names(
    const model::ReportArtifactReceipt& receipt);

std::expected<void, model::CommandError> write_report_result_manifest(const platform::DurablePorts& ports,
                                                                      const model::ReportArtifactReceipt& receipt);

}  // namespace kestrum::application
