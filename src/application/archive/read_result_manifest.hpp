// Reads a saved result's manifest after recovering its backups, and checks it: schema 1, at
// least one entry, every name a plain artifact name other than the manifest's own. With
// `verify`, every artifact is read (never through a link) and must match its recorded SHA-256.
// Entries come back in stored order.
#pragma once

#include <expected>
#include <string_view>

#include "model/command_error.hpp"
#include "model/report.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<model::Manifest, model::CommandError> read_result_manifest(const platform::DurablePorts& ports,
                                                                         const platform::Path& folder, bool verify);

// The refusal of an artifact that no longer matches what its export recorded.
model::CommandError changed_artifact_error(std::string_view name);

}  // namespace kestrum::application
