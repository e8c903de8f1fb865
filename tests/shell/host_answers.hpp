// Answers of the line protocol read back by their ids, for scripts that send several calls
// at once and cannot know the order in which they are answered.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "json/parse.hpp"
#include "shell/host_process.hpp"

namespace kestrum::testing {

// The next `count` answer lines by the text of their "id"; a line missing, unparsable or
// without a text id ends the reading early (the map is then short).
inline std::map<std::string, json::Value> read_answers_by_id(HostProcess& process, int count,
                                                             std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  std::map<std::string, json::Value> answers;
  for (int k = 0; k < count; ++k) {
    auto line = process.read_line(limit);
    if (!line) break;
    auto value = json::parse(*line);
    if (!value || !value->is_object()) break;
    const json::Value* id = value->as_object().find("id");
    if (id == nullptr || !id->is_string()) break;
    answers[id->as_string()] = std::move(*value);
  }
  return answers;
}

}  // namespace kestrum::testing
