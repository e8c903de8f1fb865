// Answers of the line protocol: one call and its answer, and answers read back by their ids,
// for scripts that send several calls at once and cannot know the order of the answers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "json/parse.hpp"
#include "shell/host_process.hpp"

namespace kestrum::testing {

// One call under the next number of `last_id`; a missing or unparsable answer fails the test
// and gives a null value, so that a script goes on to its own, more telling, expectations.
inline json::Value call_headless(HostProcess& process, int& last_id, const std::string& command,
                                 const std::string& args, std::chrono::seconds limit = std::chrono::seconds(30)) {
  process.write(R"({"id":)" + std::to_string(++last_id) + R"(,"command":")" + command + R"(","args":)" + args + "}\n");
  auto line = process.read_line(limit);
  EXPECT_TRUE(line) << command << " did not answer";
  if (!line) return {};
  auto value = json::parse(*line);
  EXPECT_TRUE(value) << *line;
  return value ? *value : json::Value();
}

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
