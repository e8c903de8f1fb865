// Whether a folder already holds a manifest; one that exists must be fully valid, every
// artifact matching its hash. Only a manifest that is surely absent answers false: a failure
// to look is an error, so a run folder written again never loses what it recorded.
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

std::expected<bool, model::CommandError> check_existing_result_manifest(const platform::DurablePorts& ports,
                                                                        const platform::Path& folder);

}  // namespace kestrum::application
