// A manifest in its written form (pretty, two-space indentation, one final line feed),
// published through the durable commit under `kind`: the result folder's own manifest, or an
// archive's.
#pragma once

#include <expected>
#include <string_view>

#include "model/command_error.hpp"
#include "model/report.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> write_result_manifest_json(const platform::DurablePorts& ports,
                                                                    const platform::Path& path,
                                                                    const model::Manifest& manifest,
                                                                    std::string_view kind);

}  // namespace kestrum::application
