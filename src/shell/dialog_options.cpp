// Reads the dialog options leniently from the call's JSON body.
#include "shell/dialog_options.hpp"

#include "json/parse.hpp"

namespace kestrum::shell {
namespace {

// Walks the parsed JSON from the outer object to "options" and its filters, copying out what has
// the expected kind. Nothing is reported to the caller: a body that does not parse, or has no
// "options" object, gives a default DialogOptions, while one bad member loses only itself.
std::optional<std::string> text_member(const json::Object& object, std::string_view key) {
  const json::Value* value = object.find(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->as_string();
}

// Only a JSON true counts: 1 or "true" reads as false, like a missing member.
bool flag_member(const json::Object& object, std::string_view key) {
  const json::Value* value = object.find(key);
  return value != nullptr && value->is_bool() && value->as_bool();
}

}  // namespace

DialogOptions parse_dialog_options(std::string_view body) {
  DialogOptions options;
  auto parsed = json::parse(body.empty() ? std::string_view("{}") : body);
  if (!parsed || !parsed->is_object()) return options;
  const json::Value* inner = parsed->as_object().find("options");
  if (inner == nullptr || !inner->is_object()) return options;
  // A reference into `parsed`, which must outlive the reads below.
  const json::Object& object = inner->as_object();
  options.title = text_member(object, "title");
  options.default_path = text_member(object, "defaultPath");
  options.directory = flag_member(object, "directory");
  options.multiple = flag_member(object, "multiple");
  if (const json::Value* filters = object.find("filters"); filters != nullptr && filters->is_array()) {
    for (const json::Value& entry : filters->as_array()) {
      if (!entry.is_object()) continue;
      DialogFilter filter;
      filter.name = text_member(entry.as_object(), "name").value_or("");
      if (const json::Value* extensions = entry.as_object().find("extensions");
          extensions != nullptr && extensions->is_array()) {
        for (const json::Value& extension : extensions->as_array()) {
          if (extension.is_string() && !extension.as_string().empty()) filter.extensions.push_back(extension.as_string());
        }
      }
      // A filter left without extensions is dropped, name and all: ["mp4", "", 7] keeps "mp4", but
      // ["", 7] removes the filter.
      if (!filter.extensions.empty()) options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

}  // namespace kestrum::shell
