// kestrum-studio --serve for the command benchmarks: started in its own temp HOME, its
// loopback port and session token read from its first line, one keep-alive client.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "host_process.hpp"
#include "http_client.hpp"

namespace kestrum::testing {

struct ServedHost {
  TempHome home;
  std::unique_ptr<HostProcess> process;
  std::unique_ptr<HttpClient> client;
  Headers cookie;

  explicit ServedHost(const std::map<std::string, std::string>& environment = {}) {
    process = std::make_unique<HostProcess>(std::vector<std::string>{"--serve"}, home.path(), environment);
    auto line = process->read_line();
    std::smatch match;
    if (!line || !std::regex_search(*line, match, std::regex(R"(127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))"))) {
      std::fprintf(stderr, "kestrum-studio --serve did not start\n");
      std::exit(1);
    }
    client = std::make_unique<HttpClient>(std::stoi(match[1]));
    cookie = {{"Cookie", "kestrum_token=" + match[2].str()}};
  }
  ~ServedHost() {
    process->terminate();
    process->wait();
  }
  ServedHost(const ServedHost&) = delete;
  ServedHost& operator=(const ServedHost&) = delete;

  std::optional<Answer> post(const std::string& command, const std::string& body) {
    return client->post("/ipc/" + command, cookie, body, "application/json");
  }
};

}  // namespace kestrum::testing
