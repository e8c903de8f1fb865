// The saved results that carry a readable manifest, newest first. A result's time is its
// manifest's last write (every export that records a file rewrites it), so a result exported
// again moves up. Folders with names that are no result id, without a valid manifest, or
// staging leftovers are skipped; a kind folder that is no real directory fails the listing.
#pragma once

#include <expected>
#include <vector>

#include "model/command_error.hpp"
#include "model/report.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<std::vector<model::HistoricalArchiveEntry>, model::CommandError> list_historical_archive_entries(
    const platform::DurablePorts& ports, const platform::Path& storage_folder);

}  // namespace kestrum::application
