// The texts of "manual_unavailable", which the served host also answers for a manual it cannot
// find: the resource folder not resolved (followed by the cause), and the manual not there. Apart
// from the openers, so that what serves the manual's pages needs nothing of the command runtime.
#pragma once

#include <string_view>

namespace kestrum::app {

inline constexpr std::string_view kManualUnresolvedPrefix = "Cannot find the bundled manual: ";
inline constexpr std::string_view kManualMissingMessage = "The bundled user manual is missing. Reinstall the official app.";

}  // namespace kestrum::app
