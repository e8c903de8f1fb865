// kestrum-studio --serve with a manual folder that has lost its index: the manual is missing,
// and the served page says so in the words of the desktop's command, while the pages left are
// still served and a lower folder's missing index is only a page not found. The requests are
// written on a socket of the test's own, so that what is checked is what the host sends.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "host_process.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

struct Answer {
  int status = 0;
  std::string body;
};

// One GET on a connection of its own, closed by the host after its answer; none when the host
// does not answer whole within the limit.
std::optional<Answer> get(int port, const std::string& path, const std::string& token) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string text;
  bool closed = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nCookie: kestrum_token=" + token + "\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
        char chunk[4096];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
          closed = got == 0;
          break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
      }
    }
  }
  ::close(fd);
  std::smatch head;
  if (!closed || !std::regex_search(text, head, std::regex(R"(^HTTP/1\.1 (\d{3}) [^\r]*\r\n)"))) return std::nullopt;
  const std::size_t end = text.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  return Answer{std::stoi(head[1]), text.substr(end + 4)};
}

TEST(ServedManualWithoutItsIndex, AnswersTheMissingManualForItsIndexOnly) {
  TempHome home;
  const fs::path manual = home.path() / "app" / "resources" / "manual";
  fs::create_directories(manual / "sub");
  std::ofstream(manual / "en.html") << "<h1>en</h1>";
  std::ofstream(manual / "sub" / "page.html") << "<p>sub</p>";
  HostProcess host({"--serve"}, home.path(), {}, place_program(home.path() / "app"));
  auto line = host.read_line();
  ASSERT_TRUE(line) << host.error_output();
  std::smatch url;
  ASSERT_TRUE(std::regex_search(*line, url, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))"))) << *line;
  const int port = std::stoi(url[1]);
  const std::string token = url[2];

  constexpr std::string_view kMissingManual = "The bundled user manual is missing. Reinstall the official app.\n";
  constexpr std::string_view kNotFound = "Not found: no such page in the user manual.\n";
  struct Case {
    const char* path;
    int status;
    std::string_view body;
  };
  for (const Case& c : {Case{"/manual/", 404, kMissingManual}, Case{"/manual/index.html", 404, kMissingManual},
                        Case{"/manual/sub/", 404, kNotFound}, Case{"/manual/en.html", 200, "<h1>en</h1>"},
                        Case{"/manual/sub/page.html", 200, "<p>sub</p>"}}) {
    auto answer = get(port, c.path, token);
    ASSERT_TRUE(answer) << c.path << ": no whole answer";
    EXPECT_EQ(answer->status, c.status) << c.path;
    EXPECT_EQ(answer->body, c.body) << c.path;
  }
  host.terminate();
  EXPECT_EQ(host.wait(), 0);
}

}  // namespace
}  // namespace kestrum::testing
