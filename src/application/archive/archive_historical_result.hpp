// The work of archiving one saved result: the id checked before it names any path, the kind
// folder and the result folder checked, the manifest read (under the result folder's lock,
// held only for that read), then the copy into the archive root beside the kinds.
#pragma once

#include <expected>
#include <string_view>

#include "model/command_error.hpp"
#include "model/enumerations.hpp"
#include "model/report.hpp"
#include "platform/clock.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<model::HistoricalArchiveReceipt, model::CommandError> archive_historical_result(
    const platform::DurablePorts& ports, const platform::Clock& clock, const platform::Path& storage_folder,
    model::HistoricalResultKind kind, std::string_view id);

}  // namespace kestrum::application
