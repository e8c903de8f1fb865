// Assembly of the command table from the families; the dispatcher consults it before any
// handler is chosen.
#include "app/dispatch/command_table.hpp"

#include <vector>

#include "app/commands/command_families.hpp"

namespace kestrum::app {
namespace {

// Every name is 9 to 34 bytes long; anything else is unknown without a search.
constexpr std::size_t kShortestName = 9;
constexpr std::size_t kLongestName = 34;

const std::vector<CommandRow>& assembled_table() {
  static const std::vector<CommandRow> table = [] {
    std::vector<CommandRow> rows;
    for (auto family : kCommandFamilies) {
      for (CommandRow& row : family()) rows.push_back(std::move(row));
    }
    return rows;
  }();
  return table;
}

}  // namespace

std::span<const CommandRow> command_table() { return assembled_table(); }

const CommandRow* find_command(std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const CommandRow& row : assembled_table()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace kestrum::app
