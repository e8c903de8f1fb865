// The handler table: every family registers once, on first use.
#include "app/dispatch/command_handlers.hpp"

namespace kestrum::app {

// The map keeps the view, not the characters, so `name` must outlive the table, as a string
// literal does. Registering a name again replaces the earlier handler, even one of the other kind.
void HandlerTable::add_quick(std::string_view name, QuickHandler handler) {
  handlers_.insert_or_assign(name, CommandHandler(std::in_place_type<QuickHandler>, std::move(handler)));
}

void HandlerTable::add_task(std::string_view name, TaskHandler handler) {
  handlers_.insert_or_assign(name, CommandHandler(std::in_place_type<TaskHandler>, std::move(handler)));
}

// The pointer leads into the table's own entry; null means that no handler is registered.
const CommandHandler* HandlerTable::find(std::string_view name) const {
  auto found = handlers_.find(name);
  return found == handlers_.end() ? nullptr : &found->second;
}

const HandlerTable& command_handlers() {
  // Initialised once even when threads race here, and const afterwards, so lookups take no lock.
  static const HandlerTable table = [] {
    HandlerTable built;
    register_status_commands(built);
    register_camera_commands(built);
    register_measurement_commands(built);
    register_auto_measurement_commands(built);
    register_roi_commands(built);
    register_snapshot_commands(built);
    return built;
  }();
  return table;
}

}  // namespace kestrum::app
