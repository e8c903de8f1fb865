// Writes one automatic-measurement run into its own folder under the export root: the export
// request as pretty JSON (no final line feed) or its CSV table after a byte order mark,
// published through the durable commit. The run id is checked before it becomes a folder.
#pragma once

#include <expected>

#include "model/auto_measurement_requests.hpp"
#include "model/command_error.hpp"
#include "platform/clock.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

inline constexpr std::string_view kAutoMeasurementJsonFile = "auto_measurement_result.json";
inline constexpr std::string_view kAutoMeasurementCsvFile = "auto_measurement_result.csv";

std::expected<model::AutoMeasurementExportReceipt, model::CommandError> write_auto_measurement_export(
    const platform::DurablePorts& ports, const platform::Clock& clock, const platform::Path& export_root,
    const model::AutoMeasurementExportRequest& request, model::AutoMeasurementExportFormat format);

// The export command's work: the file, then the run folder's manifest naming it, under the
// folder's lock from the file's commit to the manifest. The receipt only when both succeeded.
std::expected<model::AutoMeasurementExportReceipt, model::CommandError> export_auto_measurement_task(
    const platform::DurablePorts& ports, const platform::Clock& clock, const platform::Path& export_root,
    const model::AutoMeasurementExportRequest& request, model::AutoMeasurementExportFormat format);

}  // namespace kestrum::application
