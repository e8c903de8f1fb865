// Records files just published in a result folder in its manifest, merged with what earlier
// exports recorded: a given name takes its new hash, every other recorded file must still
// match its hash (else nothing is written), entries end sorted by name byte-wise with one per
// name. A refused write leaves the stored manifest as it was.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "model/command_error.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> write_result_manifest(const platform::DurablePorts& ports,
                                                               const platform::Path& folder,
                                                               const std::vector<std::string>& names);

}  // namespace kestrum::application
