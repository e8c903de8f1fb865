// The command table: the rows of every command family, 56 names matched byte for byte.
// Names differing in letter case, by a trailing blank or as a prefix are not commands.
#pragma once

#include <span>
#include <string_view>

#include "app/dispatch/command_row.hpp"

namespace kestrum::app {

// Assembled once, on first use, from the families' own declarations.
std::span<const CommandRow> command_table();

// The row of `name`, or none for a name that is not a command.
const CommandRow* find_command(std::string_view name);

}  // namespace kestrum::app
