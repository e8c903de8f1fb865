// Finishes an interrupted manifest commit in a result folder before its manifest is read or
// written: the manifest and every backup beside it must be regular files, then the durable
// commit's recovery republishes a left recovery backup or restores an older scheme's backup.
// A folder that does not exist has nothing to recover.
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> recover_result_manifest_backups(const platform::DurablePorts& ports,
                                                                         const platform::Path& folder);

}  // namespace kestrum::application
