// Copies a saved result's artifacts into a new archive folder: built in a hidden staging
// folder (".<uuid>.tmp"), each copy checked against the manifest's SHA-256 and published
// durably, the manifest written again, then the folder renamed to "archive-<ms>-<uuid>" and
// the archive root flushed. On any failure the staging folder is removed and nothing is
// published; the source folder is only read.
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "model/report.hpp"
#include "platform/clock.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<model::HistoricalArchiveReceipt, model::CommandError> archive_result_artifacts(
    const platform::DurablePorts& ports, const platform::Clock& clock, const platform::Path& source,
    const platform::Path& archive_root, const model::Manifest& manifest);

}  // namespace kestrum::application
