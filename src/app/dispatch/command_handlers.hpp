// The handler of every command built so far, by name. Each command family registers its
// handlers in its own file; a name of the command table without an entry here is answered
// like an unknown name.
#pragma once

#include <map>
#include <string_view>
#include <variant>

#include "app/dispatch/command_context.hpp"

namespace kestrum::app {

using CommandHandler = std::variant<QuickHandler, TaskHandler>;

class HandlerTable {
 public:
  void add_quick(std::string_view name, QuickHandler handler);
  void add_task(std::string_view name, TaskHandler handler);
  const CommandHandler* find(std::string_view name) const;

 private:
  std::map<std::string_view, CommandHandler, std::less<>> handlers_;
};

// Every registered handler; built once.
const HandlerTable& command_handlers();

// The families.
void register_status_commands(HandlerTable& table);
void register_camera_commands(HandlerTable& table);
void register_measurement_commands(HandlerTable& table);
void register_auto_measurement_commands(HandlerTable& table);
void register_roi_commands(HandlerTable& table);
void register_snapshot_commands(HandlerTable& table);

}  // namespace kestrum::app
