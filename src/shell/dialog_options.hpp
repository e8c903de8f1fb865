// The options of the page's file-open dialog call, {"options": {"title", "defaultPath",
// "filters": [{"name", "extensions": [...]}], "directory", "multiple"}}. Members of another
// kind are ignored rather than refused: the dialog then opens with its defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::shell {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct DialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<DialogFilter> filters;
  bool directory = false;
  bool multiple = false;
};

DialogOptions parse_dialog_options(std::string_view body);

}  // namespace kestrum::shell
