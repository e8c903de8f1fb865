// JSON string literals for the shell's own answers, through the JSON writer's escaping.
#include "app/dispatch/json_text.hpp"

#include "json/write.hpp"

namespace kestrum::app {

std::string quote_json(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  json::BufferOutput output(out);
  json::write_escaped_string(output, text);
  return out;
}

}  // namespace kestrum::app
