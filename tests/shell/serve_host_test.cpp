// kestrum-studio --serve: the printed URL's token becomes an HttpOnly SameSite=Strict cookie;
// requests without it, with another Host or from another origin are refused before any
// command runs, and so is a command whose body is not JSON; the page, its style sheet and
// unknown paths are served as the asset table says, the user manual from the resource folder
// (never from outside it, and within bounded memory however large a page);
// oversized bodies are refused with a clear error and the host keeps serving; slow and
// idle clients cannot keep the page from being answered, framing that could be read two
// ways is refused, and so is a request HTTP says to refuse; every request is judged at its
// head, whatever its method, by one reading of it (a request line or chunk that another reader
// might take otherwise is refused, Host, Origin and cookie are compared as sent), its body
// never read when refused; a refusal closes its connection, and what was pipelined after it
// is not answered; idle sockets never take the descriptors the program needs; and no answer is
// cut to a byte range.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "domain/support/valid_documents.hpp"
#include "host_process.hpp"
#include "http_client.hpp"
#include "platform/folder_swapper.hpp"
#include "platform/retry_interrupted.hpp"
#include "records/project.hpp"
#include "records/recipe.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

class ServeHostTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  // `program`: a placed copy of the program (place_program) instead of the build's.
  void start(const std::optional<fs::path>& program = std::nullopt,
             std::optional<std::uint64_t> open_file_limit = std::nullopt,
             const std::map<std::string, std::string>& environment = {}) {
    process_.emplace(std::vector<std::string>{"--serve"}, home_.path(), environment, program, open_file_limit);
    auto line = process_->read_line();
    ASSERT_TRUE(line) << process_->error_output();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(*line, match, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))")))
        << *line;
    port_ = std::stoi(match[1]);
    token_ = match[2];
    client_.emplace(port_);
  }
  void TearDown() override {
    if (!process_) return;
    process_->terminate();
    EXPECT_EQ(process_->wait(), 0);
  }
  Headers cookie() const { return {{"Cookie", "kestrum_token=" + token_}}; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The header lines of an admitted call.
  std::string admitted_lines() const {
    return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\nCookie: kestrum_token=" + token_ + "\r\nOrigin: " +
           origin() + "\r\n";
  }
  // A whole admitted call of `command` with these arguments.
  std::string admitted_call(const std::string& command, const std::string& args = "{}") const {
    return "POST /ipc/" + command + " HTTP/1.1\r\n" + admitted_lines() +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(args.size()) + "\r\n\r\n" + args;
  }
  // The ok value of a command called through the client, or its status and body.
  std::string call(const std::string& command, const std::string& args = "{}") {
    Headers headers = cookie();
    headers.emplace_back("Origin", origin());
    auto answer = client_->post("/ipc/" + command, headers, args, "application/json");
    if (!answer) return "<no answer>";
    return answer->status == 200 ? answer->body : std::to_string(answer->status) + " " + answer->body;
  }

  TempHome home_;
  std::optional<HostProcess> process_;
  std::optional<HttpClient> client_;
  int port_ = 0;
  std::string token_;
};

using Clock = std::chrono::steady_clock;

TEST_F(ServeHostTest, ThePageRequestWithTheTokenSetsAStrictHttpOnlyCookie) {
  auto page = client_->get("/?token=" + token_);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->header("Content-Type"), "text/html");
  EXPECT_EQ(page->header("Set-Cookie"),
            "kestrum_token=" + token_ + "; HttpOnly; SameSite=Strict; Path=/");
  std::string policy = page->header("Content-Security-Policy");
  EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self' 'sha256-"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("nonce-"), std::string::npos) << policy;
}

TEST_F(ServeHostTest, RequestsWithoutTheTokenAnotherHostOrAnotherOriginAreRefused) {
  struct Case {
    const char* what;
    Headers headers;
  };
  const Case cases[] = {
      {"no cookie", {}},
      {"wrong cookie", {{"Cookie", "kestrum_token=" + std::string(32, '0')}}},
      {"foreign host", {{"Cookie", "kestrum_token=" + token_}, {"Host", "evil.example:" + std::to_string(port_)}}},
      {"foreign origin", {{"Cookie", "kestrum_token=" + token_}, {"Origin", "http://evil.example"}}},
      {"other port origin", {{"Cookie", "kestrum_token=" + token_}, {"Origin", "http://127.0.0.1:1"}}},
  };
  for (const Case& c : cases) {
    auto command = client_->post("/ipc/get_system_status", c.headers, "{}", "application/json");
    ASSERT_TRUE(command) << c.what;
    EXPECT_EQ(command->status, 403) << c.what;
    auto page = client_->get("/", c.headers);
    ASSERT_TRUE(page) << c.what;
    EXPECT_EQ(page->status, 403) << c.what;
  }
  auto wrong_token = client_->get("/?token=" + std::string(32, 'f'));
  EXPECT_EQ(wrong_token->status, 403);
  // The token of the printed URL opens the page; commands need the cookie.
  auto query_token = client_->post("/ipc/get_system_status?token=" + token_, {}, "{}", "application/json");
  EXPECT_EQ(query_token->status, 403);
}

TEST_F(ServeHostTest, TheCookieAndOwnOriginReachTheDispatcher) {
  Headers headers = cookie();
  headers.emplace_back("Origin", origin());
  auto answer = client_->post("/ipc/no_such_command", headers, "{}", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 400);
  EXPECT_EQ(answer->header("Content-Type"), "application/json");
  EXPECT_EQ(answer->body, "\"Command no_such_command not found\"");

  auto status = client_->post("/ipc/get_system_status", headers, "{}", "application/json");
  EXPECT_EQ(status->status, 200);
  EXPECT_EQ(status->header("Content-Type"), "application/json");
  EXPECT_EQ(status->body.substr(0, 22), R"({"appVersion":"1.0.4",)");
  auto frame = client_->post("/ipc/get_preview_frame", headers, "", "application/json");
  EXPECT_EQ(frame->status, 200);
  EXPECT_EQ(frame->header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(frame->body.substr(0, 8), "KSTRPF01");
  auto refused = client_->post("/ipc/set_preview_running", headers, R"({"running":"true"})", "application/json");
  EXPECT_EQ(refused->status, 400);
  auto dialog = client_->post("/ipc/plugin:dialog%7Copen", headers, R"({"options":{}})", "application/json");
  EXPECT_EQ(dialog->status, 200);
  EXPECT_EQ(dialog->body, "null");
}

// Only a JSON body reaches a command: the types a page of another site may send without asking
// first (a form, multipart, plain text) and a body without a type are refused with 415, so
// pausing the preview through them leaves it running.
TEST_F(ServeHostTest, ACommandWhoseBodyIsNotJsonIsRefusedBeforeItRuns) {
  const std::string head = "POST /ipc/set_preview_running HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                           "\r\nCookie: kestrum_token=" + token_ + "\r\nOrigin: " + origin() +
                           "\r\nConnection: close\r\n";
  const std::string body = R"({"running":false})";
  struct Case {
    std::string type_line;  // the Content-Type header line, or none
    const char* status_line;
  };
  const Case cases[] = {
      {"Content-Type: text/plain;charset=UTF-8\r\n", "HTTP/1.1 415 "},
      {"Content-Type: application/x-www-form-urlencoded\r\n", "HTTP/1.1 415 "},
      {"Content-Type: multipart/form-data; boundary=x\r\n", "HTTP/1.1 415 "},
      {"", "HTTP/1.1 415 "},
      {"Content-Type: application/jsonp\r\n", "HTTP/1.1 415 "},
      {"Content-Type: application/json\r\nContent-Type: text/plain\r\n", "HTTP/1.1 415 "},
      {"Content-Type: application/json x\r\n", "HTTP/1.1 415 "},
      {"Content-Type: application/json,text/plain\r\n", "HTTP/1.1 415 "},
      {"Content-Type: text/plain; x=application/json\r\n", "HTTP/1.1 415 "},
      // A control character ends nothing: the header is refused whole.
      {"Content-Type: application/json\v\r\n", "HTTP/1.1 400 "},
      {"Content-Type: application/json\f\r\n", "HTTP/1.1 400 "},
      {std::string("Content-Type: application/json\0; charset=utf-8\r\n", 48), "HTTP/1.1 400 "},
  };
  for (const Case& c : cases) {
    std::string answer =
        exchange_once(port_, head + c.type_line + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.type_line << ":\n" << answer;
  }
  Headers headers = cookie();
  headers.emplace_back("Origin", origin());
  auto frame = client_->post("/ipc/get_preview_frame", headers, "{}", "application/json");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->status, 200) << frame->body;
  // The type's parameters, its letter case and the blanks around it do not matter.
  for (const char* type : {"application/json; charset=utf-8", "Application/JSON", " \tapplication/json \t;charset=utf-8"}) {
    auto status = client_->post("/ipc/get_system_status", headers, "{}", type);
    ASSERT_TRUE(status) << type;
    EXPECT_EQ(status->status, 200) << type;
  }
}

// The manual's files come from the resource folder beside the program, with the page's cookie;
// a name outside the folder is not found, and is never answered with the page.
TEST_F(ServeHostTest, TheUserManualIsServedFromTheResourceFolder) {
  auto index = client_->get("/manual/index.html", cookie());
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(index->body.find("<h1>User manual"), std::string::npos) << index->body;
  EXPECT_EQ(index->header("X-Content-Type-Options"), "nosniff");
  auto sheet = client_->get("/manual/manual.css", cookie());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->status, 200);
  EXPECT_EQ(sheet->header("Content-Type"), "text/css; charset=utf-8");
  auto chinese = client_->get("/manual/zh-CN.html", cookie());
  ASSERT_TRUE(chinese);
  EXPECT_NE(chinese->body.find("<h1>\u7528\u6237\u624b\u518c</h1>"), std::string::npos);

  EXPECT_EQ(client_->get("/manual/index.html")->status, 403);
  EXPECT_EQ(client_->get("/manual/index.html?token=" + token_)->status, 403);
  for (const char* path : {"/manual/nowhere.html", "/manual/%2e%2e/manual/index.html", "/manual/..%2Fmanual%2Findex.html"}) {
    auto refused = client_->get(path, cookie());
    ASSERT_TRUE(refused) << path;
    EXPECT_EQ(refused->status, 404) << path;
    EXPECT_EQ(refused->body.find("<html"), std::string::npos) << path;
  }
}

TEST_F(ServeHostTest, AMalformedCommandNameIsNotFoundUnderItsRepairedText) {
  Headers headers = cookie();
  headers.emplace_back("Origin", origin());
  auto answer = client_->post("/ipc/get%E2%82_status%FF", headers, "{}", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 400);
  EXPECT_EQ(answer->body, "\"Command get\xEF\xBF\xBD_status\xEF\xBF\xBD not found\"");
}

TEST_F(ServeHostTest, AssetsAreServedAsTheTableSays) {
  auto page = client_->get("/", cookie());
  ASSERT_TRUE(page);
  std::smatch sheet;
  ASSERT_TRUE(std::regex_search(page->body, sheet, std::regex(R"(href="(/assets/[^"]+\.css)\")")));
  auto style = client_->get(sheet[1].str(), cookie());
  EXPECT_EQ(style->status, 200);
  EXPECT_EQ(style->header("Content-Type"), "text/css");
  EXPECT_FALSE(style->has_header("Content-Security-Policy"));
  for (const char* path : {"/nowhere", "/index.html?x=1", "/index%2Ehtml", "/assets/"}) {
    auto other = client_->get(path, cookie());
    ASSERT_TRUE(other) << path;
    EXPECT_EQ(other->status, 200) << path;
    EXPECT_EQ(other->body, page->body) << path;
    EXPECT_TRUE(other->has_header("Content-Security-Policy")) << path;
  }
}

TEST_F(ServeHostTest, AnOversizedBodyIsRefusedAndTheHostKeepsServing) {
  std::string huge((64u << 20) + 1, ' ');
  auto refused = client_->post("/ipc/get_system_status", cookie(), huge, "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  EXPECT_NE(refused->body.find("larger than"), std::string::npos);
  auto page = client_->get("/", cookie());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
}

// 200 clients that send one header line every 2 s and 1,000 that send nothing are kept open
// (each one the server drops is opened again) while the page asks for itself and a command:
// every answer comes at once, well before the 5 s in which a request must complete its header
// block, and the server drops every slow client within that deadline, not per line.
TEST_F(ServeHostTest, ThePageIsAnsweredWhileSlowAndIdleClientsHoldTheirConnections) {
  constexpr int kTrickling = 200;
  constexpr int kIdle = 1000;
  constexpr auto kLine = std::chrono::seconds(2);
  constexpr auto kPressure = std::chrono::seconds(12);
  constexpr auto kPromptly = std::chrono::seconds(4);  // below the header deadline
  constexpr auto kDropped = std::chrono::seconds(9);   // the header deadline and a margin
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < kTrickling + kIdle + 200) GTEST_SKIP() << "too few file descriptors: " << files.rlim_cur;

  struct Slow {
    int fd = -1;
    bool trickles = false;
    Clock::time_point opened;
    Clock::time_point next_line;
    int lines = 0;
  };
  const std::string host_line = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  auto open = [&](bool trickles) {
    Slow slow{connect_loopback(port_), trickles, Clock::now(), Clock::now() + kLine};
    if (slow.fd >= 0 && trickles) send_all(slow.fd, "GET / HTTP/1.1\r\n" + host_line);
    return slow;
  };
  std::vector<Slow> slow;
  for (int k = 0; k < kIdle + kTrickling; ++k) {
    slow.push_back(open(k >= kIdle));
    ASSERT_GE(slow.back().fd, 0) << "connection " << k;
  }

  const auto begin = Clock::now();
  std::atomic<bool> asking{true};
  std::vector<std::pair<std::string, double>> answers;  // what, seconds
  std::thread page([&] {
    HttpClient client(port_, std::chrono::seconds(20));
    Headers headers = cookie();
    headers.emplace_back("Origin", origin());
    while (asking) {
      auto asked = Clock::now();
      auto got = client.get("/?token=" + token_);
      answers.emplace_back(got ? "page " + std::to_string(got->status) : "page: no answer",
                           std::chrono::duration<double>(Clock::now() - asked).count());
      asked = Clock::now();
      got = client.post("/ipc/get_system_status", headers, "{}", "application/json");
      answers.emplace_back(got ? "command " + std::to_string(got->status) : "command: no answer",
                           std::chrono::duration<double>(Clock::now() - asked).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });

  int dropped = 0;
  double longest_life = 0;
  std::vector<pollfd> waiting(slow.size());
  while (Clock::now() - begin < kPressure) {
    if (Clock::now() - begin > kPressure - std::chrono::seconds(2)) asking = false;
    for (std::size_t k = 0; k < slow.size(); ++k) waiting[k] = pollfd{slow[k].fd, POLLIN, 0};
    platform::retry_interrupted([&] { return ::poll(waiting.data(), waiting.size(), 100); });
    const auto now = Clock::now();
    for (std::size_t k = 0; k < slow.size(); ++k) {
      Slow& s = slow[k];
      bool gone = false;
      if (waiting[k].revents != 0) {
        char chunk[1024];
        gone = receive_some(s.fd, chunk, sizeof chunk, MSG_DONTWAIT) <= 0;
      }
      if (!gone && s.trickles && now >= s.next_line) {
        gone = !send_all(s.fd, "X-Slow-" + std::to_string(s.lines++) + ": 1\r\n");
        s.next_line = now + kLine;
      }
      if (!gone) continue;
      ++dropped;
      longest_life = std::max(longest_life, std::chrono::duration<double>(now - s.opened).count());
      ::close(s.fd);
      s = open(s.trickles);
      EXPECT_GE(s.fd, 0) << "a slow client could not connect again";
    }
  }
  page.join();
  const auto end = Clock::now();
  int overdue = 0;
  for (Slow& s : slow) {
    if (end - s.opened > kDropped) ++overdue;
    ::close(s.fd);
  }

  ASSERT_FALSE(answers.empty());
  double slowest = 0;
  for (const auto& [what, seconds] : answers) {
    slowest = std::max(slowest, seconds);
    EXPECT_TRUE(what.ends_with(" 200")) << what;
    EXPECT_LT(seconds, std::chrono::duration<double>(kPromptly).count()) << what;
  }
  EXPECT_GE(dropped, kIdle + kTrickling) << "the server kept slow clients";
  EXPECT_EQ(overdue, 0) << "connections the server kept past the header deadline";
  EXPECT_LT(longest_life, std::chrono::duration<double>(kDropped).count());
  std::printf("%zu answers under %d slow and %d idle clients, the slowest in %.3f s; %d slow clients dropped, "
              "the longest after %.1f s\n",
              answers.size(), kTrickling, kIdle, slowest, dropped, longest_life);
}

// RFC 9112: a length that could be read two ways is refused before any command runs, and the
// connection ends; framings that agree reach the dispatcher.
TEST_F(ServeHostTest, ConflictingContentLengthsAreRefusedWith400) {
  const std::string head = "POST /ipc/get_system_status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                           "\r\nCookie: kestrum_token=" + token_ + "\r\nConnection: close\r\nContent-Type: application/json\r\n";
  struct Case {
    const char* what;
    std::string request;
    const char* status_line;
  };
  const Case cases[] = {
      {"two different lengths", head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{} ", "HTTP/1.1 400 "},
      {"a list of different lengths", head + "Content-Length: 2, 3\r\n\r\n{} ", "HTTP/1.1 400 "},
      {"a length beside chunked", head + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       "HTTP/1.1 400 "},
      {"the same length twice", head + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", "HTTP/1.1 200 "},
      {"a chunked body", head + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", "HTTP/1.1 200 "},
  };
  for (const Case& c : cases) {
    std::string answer = exchange_once(port_, c.request);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.what << ":\n" << answer;
    EXPECT_FALSE(answer.ends_with("<still open>")) << c.what;
  }
}

// A client that waits for "100 Continue" before its body gets it at once, and only once.
TEST_F(ServeHostTest, AClientThatExpectsContinueIsAskedForItsBodyOnce) {
  int fd = connect_loopback(port_);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, "POST /ipc/get_system_status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                               "\r\nCookie: kestrum_token=" + token_ +
                               "\r\nConnection: close\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
                               "Content-Length: 2\r\n\r\n"));
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
  std::string first;
  while (first.size() < interim.size() && poll_one(fd, POLLIN, 20000) > 0) {
    char chunk[64];
    const ssize_t got = receive_some(fd, chunk, interim.size() - first.size());
    if (got <= 0) break;
    first.append(chunk, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(first, interim);
  ASSERT_TRUE(send_all(fd, "{}"));
  std::string answer = read_until_closed(fd, std::chrono::seconds(20));
  ::close(fd);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
}

// RFC 9112 section 3.2 and RFC 9110 section 5.5: a request names one Host, and no header value
// holds a control character but the tab; anything else is refused before any handler.
TEST_F(ServeHostTest, ARequestWithoutOneHostOrWithAControlCharacterInAValueIsRefusedWith400) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string rest = "Cookie: kestrum_token=" + token_ + "\r\nConnection: close\r\n";
  struct Case {
    const char* what;
    std::string headers;
    const char* status_line;
  };
  const Case cases[] = {
      {"no Host", rest, "HTTP/1.1 400 "},
      {"two Hosts, the right one first", host + "Host: evil.example\r\n" + rest, "HTTP/1.1 400 "},
      {"two equal Hosts", host + host + rest, "HTTP/1.1 400 "},
      {"a NUL in a value", host + rest + std::string("X-A: a\0b\r\n", 10), "HTTP/1.1 400 "},
      {"an escape in a value", host + rest + "X-A: \x1b[2J\r\n", "HTTP/1.1 400 "},
      {"a vertical tab in the cookie", host + "Cookie: kestrum_token=" + token_ + "\v\r\nConnection: close\r\n",
       "HTTP/1.1 400 "},
      {"a tab inside a value", host + rest + "X-A: a\tb\r\n", "HTTP/1.1 200 "},
  };
  for (const Case& c : cases) {
    std::string answer = exchange_once(port_, "GET / HTTP/1.1\r\n" + c.headers + "\r\n");
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.what << ":\n" << answer.substr(0, 200);
    EXPECT_FALSE(answer.ends_with("<still open>")) << c.what;
  }
}

// A call refused for its token, Host, Origin or type is answered from its header block: the
// body it announces (the largest taken) never comes, and the answer does not wait for it, nor
// for the 30 s the body may take; the connection then ends.
TEST_F(ServeHostTest, ARefusedCallIsAnsweredBeforeItsBodyIsRead) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string cookie_line = "Cookie: kestrum_token=" + token_ + "\r\n";
  const std::string length = "Content-Length: " + std::to_string(64u << 20) + "\r\n";
  struct Case {
    const char* what;
    std::string headers;
    const char* status_line;
    const char* text;
    const char* target = "/ipc/set_preview_running";
  };
  const Case cases[] = {
      {"no cookie", host + "Content-Type: application/json\r\n", "HTTP/1.1 403 ",
       "Forbidden: open the URL printed at start-up.\n"},
      {"another origin", host + cookie_line + "Origin: http://evil.example\r\nContent-Type: application/json\r\n",
       "HTTP/1.1 403 ", "Forbidden: cross-origin request.\n"},
      {"another host", "Host: evil.example\r\n" + cookie_line + "Content-Type: application/json\r\n",
       "HTTP/1.1 403 ", "Forbidden: unexpected Host header.\n"},
      {"a form", host + cookie_line + "Content-Type: application/x-www-form-urlencoded\r\n", "HTTP/1.1 415 ",
       "Unsupported Media Type: a command's arguments are sent as application/json.\n"},
      {"a chunked form", host + cookie_line + "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n",
       "HTTP/1.1 415 ", "Unsupported Media Type: a command's arguments are sent as application/json.\n"},
      // Every POST is a call, whatever spelling its path has.
      {"an escaped path", host + "Content-Type: application/json\r\n", "HTTP/1.1 403 ",
       "Forbidden: open the URL printed at start-up.\n", "/ipc%2Fset_preview_running"},
  };
  for (const Case& c : cases) {
    const bool chunked = c.headers.find("chunked") != std::string::npos;
    const auto asked = Clock::now();
    std::string answer = exchange_once(port_, std::string("POST ") + c.target + " HTTP/1.1\r\n" + c.headers +
                                                  (chunked ? "" : length) + "\r\n" + (chunked ? "4000000\r\n{" : "{"),
                                       std::chrono::seconds(10));
    const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.what << ":\n" << answer;
    EXPECT_TRUE(answer.ends_with(std::string("\r\n\r\n") + c.text)) << c.what << ":\n" << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << c.what;
    EXPECT_LT(seconds, 5.0) << c.what;
  }
  auto status = client_->post("/ipc/get_system_status", cookie(), "{}", "application/json");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);
}

// No answer is cut to byte ranges, the manual's page nor a refusal: 200 ranges of the page get
// the page once, whole, and no range is announced.
TEST_F(ServeHostTest, ARangeHeaderIsIgnoredAndTheWholeAnswerSent) {
  auto whole = client_->get("/manual/index.html", cookie());
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->status, 200);
  std::string ranges = "bytes=0-0";
  for (int k = 1; k < 200; ++k) ranges += "," + std::to_string(k) + "-" + std::to_string(k);
  Headers ranged = cookie();
  ranged.emplace_back("Range", ranges);
  auto page = client_->get("/manual/index.html", ranged);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, whole->body);
  EXPECT_FALSE(page->has_header("Content-Range"));
  EXPECT_EQ(page->header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->header("Accept-Ranges"), "none");
  auto app_page = client_->get("/", ranged);
  ASSERT_TRUE(app_page);
  EXPECT_EQ(app_page->status, 200);
  EXPECT_EQ(app_page->body, client_->get("/", cookie())->body);

  auto refused = client_->get("/manual/index.html", Headers{{"Range", "bytes=0-3"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_FALSE(refused->has_header("Content-Range"));
  EXPECT_TRUE(refused->body.starts_with("<!DOCTYPE html>\n")) << refused->body;
  EXPECT_TRUE(refused->body.ends_with("</html>\n")) << refused->body;
  auto head = client_->head("/manual/index.html", cookie());
  ASSERT_TRUE(head);
  EXPECT_EQ(head->header("Accept-Ranges"), "none");
  EXPECT_EQ(head->header("Content-Length"), std::to_string(whole->body.size()));
  EXPECT_TRUE(head->body.empty());
}

TEST_F(ServeHostTest, TheManualWithoutItsSlashLeadsToIt) {
  auto moved = client_->get("/manual", cookie());
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 301);
  EXPECT_EQ(moved->header("Location"), "/manual/");
  EXPECT_EQ(client_->get("/manual")->status, 403);
}

// The peak of the process's resident memory, in KiB, since it started or was last reset.
std::uint64_t peak_resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
  }
  return 0;
}

void reset_peak_resident(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

// The kernel folds each thread's resident count into the process's figure now and then, so a
// peak read after the reset can come out below the reading just before it: no growth.
std::uint64_t growth_kib(std::uint64_t before, std::uint64_t peak) { return peak > before ? peak - before : 0; }

// The answers in what a connection received: each opens with its status line.
std::size_t count_answers(std::string_view received) {
  std::size_t count = 0;
  for (std::size_t at = received.find("HTTP/1.1 "); at != std::string_view::npos; at = received.find("HTTP/1.1 ", at + 1)) {
    ++count;
  }
  return count;
}

// RFC 9112 section 3: anything but a token method, one space, a target without blanks, one
// space and HTTP/1.1 or HTTP/1.0 is refused and runs nothing, from a stranger or with every
// credential. A reader that trimmed the blanks around the method would take each of these for
// a call: the projects listed to any local process, a stranger's project stored.
TEST_F(ServeHostTest, ARequestLineOtherThanMethodTargetVersionRunsNothing) {
  model::ProjectSaveRequest request{std::nullopt, std::nullopt, valid_project_draft()};
  request.draft.reference.reset();
  const std::string save_args = R"({"request":)" + records::to_json(request) + "}";
  const std::string stranger = "Host: evil.example\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n";
  const std::string admitted = admitted_lines() + "Content-Type: application/json\r\n";
  struct Line {
    const char* before;  // the command's name
    const char* after;
  };
  const Line lines[] = {
      {" POST /ipc/", " HTTP/1.1"},  {"\tPOST /ipc/", " HTTP/1.1"}, {"POST\t/ipc/", " HTTP/1.1"},
      {"POST\t /ipc/", " HTTP/1.1"}, {" \tPOST /ipc/", " HTTP/1.1"}, {"POST  /ipc/", " HTTP/1.1"},
      {"POST /ipc/", " HTTP/1.2"},   {"POST /ipc/", "  HTTP/1.1"},  {"POST /ipc/", " HTTP/1.1 "},
      {"POST /ipc/", "\tHTTP/1.1"},  {"POST /ipc/", " http/1.1"},
  };
  for (const Line& line : lines) {
    for (const std::string& headers : {stranger, admitted}) {
      for (const auto& [command, args] : {std::pair<std::string, std::string>{"list_projects", "{}"},
                                          std::pair<std::string, std::string>{"save_project", save_args}}) {
        const std::string first_line = line.before + command + line.after;
        const std::string answer =
            exchange_once(port_, first_line + "\r\n" + headers + "Content-Length: " + std::to_string(args.size()) +
                                     "\r\nConnection: close\r\n\r\n" + args);
        const std::string what = "'" + first_line + "' " + (headers == stranger ? "from a stranger" : "admitted");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 Bad Request\r\n")) << what << ":\n" << answer;
        EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << what;
        EXPECT_FALSE(answer.ends_with("<still open>")) << what;
      }
    }
  }
  // A lower-case method is a method the host does not serve, never a POST.
  for (const auto& [headers, status_line] : {std::pair{stranger, "HTTP/1.1 403 "}, std::pair{admitted, "HTTP/1.1 501 "}}) {
    const std::string answer = exchange_once(port_, "post /ipc/save_project HTTP/1.1\r\n" + headers + "Content-Length: " +
                                                        std::to_string(save_args.size()) + "\r\n\r\n" + save_args);
    EXPECT_TRUE(answer.starts_with(status_line)) << answer;
  }
  EXPECT_EQ(call("list_projects"), "[]");
}

// One reading of a chunked body: an extension outside its grammar (a bare LF, even quoted) or
// a trailer (which would join the head after it was judged) refuses the call before it runs,
// each time alike; a body of the grammar runs.
TEST_F(ServeHostTest, AChunkedCallIsReadOneWayOrRefused) {
  const std::string head = "POST /ipc/set_preview_running HTTP/1.1\r\n" + admitted_lines() +
                           "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  const std::string pause = R"({"running":false})";
  ASSERT_EQ(pause.size(), 0x11u);
  struct Case {
    const char* what;
    std::string body;
  };
  const Case refused[] = {
      {"a bare LF in an extension", "11;a\nb\r\n" + pause + "\r\n0\r\n\r\n"},
      {"a bare LF in a quoted extension", "11;a=\"x\ny\"\r\n" + pause + "\r\n0\r\n\r\n"},
      {"a bare LF in the last chunk's extension", "11\r\n" + pause + "\r\n0;a\nb\r\n\r\n"},
      {"an extension without a name", "11;=b\r\n" + pause + "\r\n0\r\n\r\n"},
      {"a trailer", "11\r\n" + pause + "\r\n0\r\nX-T: v\r\n\r\n"},
      {"a type trailer", "11\r\n" + pause + "\r\n0\r\nContent-Type: application/json\r\n\r\n"},
  };
  for (const Case& c : refused) {
    for (int time = 0; time < 2; ++time) {
      const std::string answer = exchange_once(port_, head + c.body);
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 Bad Request\r\n")) << c.what << ":\n" << answer;
      EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.what;
      EXPECT_FALSE(answer.ends_with("<still open>")) << c.what;
    }
  }
  EXPECT_TRUE(call("get_preview_frame").starts_with("KSTRPF01")) << "a refused call paused the preview";

  const std::string answer = exchange_once(port_, head + "11;a=b;c=\"d \\\"e\\\"\"\r\n" + pause + "\r\n0\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_FALSE(call("get_preview_frame").starts_with("KSTRPF01")) << "the call of the grammar did not run";
  EXPECT_TRUE(call("set_preview_running", R"({"running":true})").starts_with(R"({"running":true)"));
}

// A browser that opens the address of an earlier start of the program, or reloads a page of
// one, is refused with the page that says what to open, in its language: 403, closed, nothing
// pipelined after it answered, no cookie set, not framable; a HEAD gets the head alone. The
// program's own token opens the page as before.
TEST_F(ServeHostTest, AnEarlierStartsAddressIsRefusedWithThePageThatSaysWhatToOpen) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string earlier = "GET /?token=" + std::string(32, '0') + " HTTP/1.1\r\n" + host;
  const std::string pipelined = admitted_call("set_preview_running", R"({"running":false})");
  struct Case {
    const char* what;
    std::string request;
    const char* language;
  };
  const Case cases[] = {
      {"the address of an earlier start", earlier + "\r\n", "en"},
      {"in Chinese", earlier + "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8\r\n\r\n", "zh-CN"},
      {"a reload with the earlier cookie", "GET / HTTP/1.1\r\n" + host + "Cookie: kestrum_token=" + std::string(32, '1') +
                                               "\r\nAccept-Language: en-GB,zh;q=0.5\r\n\r\n", "en"},
      {"the manual of an earlier start", "GET /manual/zh-CN.html HTTP/1.1\r\n" + host + "Accept-Language: zh\r\n\r\n",
       "zh-CN"},
  };
  std::string english;
  for (const Case& c : cases) {
    const std::string answer = exchange_once(port_, c.request + pipelined);
    const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
    const std::string body = answer.substr(head.size() + 2);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 403 Forbidden\r\n")) << c.what << ":\n" << head;
    for (const std::string line : {std::string("Content-Type: text/html; charset=utf-8"), std::string("Content-Language: ") + c.language,
                                   std::string("Connection: close"), std::string("X-Frame-Options: DENY")}) {
      EXPECT_NE(head.find("\r\n" + line + "\r\n"), std::string::npos) << c.what << " says " << line << ":\n" << head;
    }
    EXPECT_NE(head.find("frame-ancestors 'none'"), std::string::npos) << c.what << ":\n" << head;
    EXPECT_EQ(head.find("Set-Cookie"), std::string::npos) << c.what << ":\n" << head;
    EXPECT_EQ(count_answers(answer), 1u) << c.what;
    EXPECT_NE(body.find("http://127.0.0.1:" + std::to_string(port_) + "/?token=…"), std::string::npos) << c.what << ":\n" << body;
    EXPECT_EQ(body.find(token_), std::string::npos) << c.what << " shows the token";
    if (std::string_view(c.language) == "en") english = body;
  }
  EXPECT_TRUE(call("get_preview_frame").starts_with("KSTRPF01")) << "a call pipelined after the refusal page ran";

  const std::string head_only = exchange_once(port_, "HEAD /?token=" + std::string(32, '0') + " HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_TRUE(head_only.starts_with("HTTP/1.1 403 Forbidden\r\n")) << head_only;
  EXPECT_TRUE(head_only.ends_with("\r\n\r\n")) << "a HEAD's refusal page has no body:\n" << head_only;
  EXPECT_NE(head_only.find("\r\nContent-Length: " + std::to_string(english.size()) + "\r\n"), std::string::npos) << head_only;

  auto page = client_->get("/?token=" + token_, Headers{{"Accept-Language", "zh-CN"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_TRUE(page->has_header("Set-Cookie"));
}

// Host, Origin and the token are compared as they were sent, on every method: an escaped
// spelling of the served address, origin or token is another one.
TEST_F(ServeHostTest, HostOriginAndTokenAreComparedAsSentOnEveryMethod) {
  const std::string port = std::to_string(port_);
  const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
  const std::string cookie_line = "Cookie: kestrum_token=" + token_ + "\r\n";
  char escape[4];
  std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(token_[0]));
  const std::string escaped_token = escape + token_.substr(1);
  struct Case {
    const char* what;
    std::string headers;
    const char* text;  // none: admitted
  };
  const Case cases[] = {
      {"an escaped Host", "Host: 127.0.0.1%3A" + port + "\r\n" + cookie_line, "Forbidden: unexpected Host header.\n"},
      {"an escaped Host in lower case", "Host: 127.0.0.1%3a" + port + "\r\n" + cookie_line,
       "Forbidden: unexpected Host header.\n"},
      {"an escaped Origin", host + cookie_line + "Origin: http://127.0.0.1%3A" + port + "\r\n",
       "Forbidden: cross-origin request.\n"},
      {"an escaped token", host + "Cookie: kestrum_token=" + escaped_token + "\r\n",
       "Forbidden: open the URL printed at start-up.\n"},
      {"as sent", host + cookie_line + "Origin: " + origin() + "\r\n", nullptr},
  };
  struct Method {
    const char* line;
    const char* admitted;  // the status line when admitted
    bool call = false;
  };
  const Method methods[] = {
      {"GET / HTTP/1.1", "HTTP/1.1 200 "},
      {"GET /manual/index.html HTTP/1.1", "HTTP/1.1 200 "},
      {"HEAD / HTTP/1.1", "HTTP/1.1 200 "},
      {"POST /ipc/get_system_status HTTP/1.1", "HTTP/1.1 200 ", true},
      {"PUT /ipc/get_system_status HTTP/1.1", "HTTP/1.1 501 ", true},
      {"DELETE / HTTP/1.1", "HTTP/1.1 501 "},
  };
  for (const Method& method : methods) {
    for (const Case& c : cases) {
      const std::string body = method.call ? "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}" : "\r\n";
      const std::string answer =
          exchange_once(port_, std::string(method.line) + "\r\n" + c.headers + "Connection: close\r\n" + body);
      const std::string what = std::string(method.line) + ", " + c.what;
      if (!c.text) {
        EXPECT_TRUE(answer.starts_with(method.admitted)) << what << ":\n" << answer.substr(0, 300);
        continue;
      }
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 403 Forbidden\r\n")) << what << ":\n" << answer;
      // A page load refused for its token alone gets the refusal page instead of the line.
      const bool page_load = !method.call && !std::string_view(method.line).starts_with("DELETE");
      const char* text = page_load && std::string_view(c.what) == "an escaped token" ? "</html>\n" : c.text;
      if (!std::string_view(method.line).starts_with("HEAD")) {
        EXPECT_TRUE(answer.ends_with(text)) << what << ":\n" << answer;
      }
    }
  }
  // The page's own token, escaped in its URL, is another token too.
  EXPECT_EQ(client_->get("/?token=" + escaped_token)->status, 403);
  auto page = client_->get("/?token=" + token_);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_TRUE(page->has_header("Set-Cookie"));
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer holds freed blocks in its quarantine, so that a program's peak memory would
// count every block it ever took: a memory test's program reuses them at once, as the program
// does without it, and the sanitizer's redzones and its slower parse get more room.
constexpr std::uint64_t kSanitizerRoom = 4;
constexpr double kSanitizerSlowness = 8;
std::map<std::string, std::string> memory_test_environment() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return {{"ASAN_OPTIONS", std::string(options ? options : "") + ":quarantine_size_mb=0"}};
}
#else
constexpr std::uint64_t kSanitizerRoom = 1;
constexpr double kSanitizerSlowness = 1;
std::map<std::string, std::string> memory_test_environment() { return {}; }
#endif

// A request refused at its head has its body never read nor held, whatever its method: eight at
// once, each announcing and sending a body of 64 MiB (the largest taken), grow the server's peak
// memory by less than one such body, and each is answered from its head and closed.
TEST_F(ServeHostTest, TheBodiesOfRefusedRequestsAreNeverHeld) {
  constexpr std::size_t kBody = 64u << 20;
  // About 100 KiB are measured (about 1 MiB under the sanitizer, whose quarantine this
  // program keeps).
  constexpr std::uint64_t kBoundKib = kSanitizerRoom * (1u << 10);
  const std::string length = "Content-Length: " + std::to_string(kBody) + "\r\n";
  const std::string stranger = "Host: evil.example\r\n";
  struct Case {
    const char* what;
    std::string head;
    const char* status_line;
  };
  const Case cases[] = {
      {"a stranger's GET", "GET / HTTP/1.1\r\n" + stranger + length, "HTTP/1.1 403 "},
      {"a stranger's PUT", "PUT /ipc/save_project HTTP/1.1\r\n" + stranger + length, "HTTP/1.1 403 "},
      {"a stranger's HEAD", "HEAD /manual/ HTTP/1.1\r\n" + stranger + length, "HTTP/1.1 403 "},
      {"a stranger's call", "POST /ipc/save_project HTTP/1.1\r\n" + stranger + length, "HTTP/1.1 403 "},
      {"a GET with a body", "GET / HTTP/1.1\r\n" + admitted_lines() + length, "HTTP/1.1 400 "},
      {"an admitted PUT", "PUT /ipc/save_project HTTP/1.1\r\n" + admitted_lines() + length, "HTTP/1.1 501 "},
      {"a stranger's chunked GET", "GET / HTTP/1.1\r\n" + stranger + "Transfer-Encoding: chunked\r\n", "HTTP/1.1 403 "},
      {"a call of a form", "POST /ipc/save_project HTTP/1.1\r\n" + admitted_lines() +
                               "Content-Type: application/x-www-form-urlencoded\r\n" + length, "HTTP/1.1 415 "},
  };
  reset_peak_resident(process_->pid());
  const std::uint64_t before = peak_resident_kib(process_->pid());
  std::vector<std::string> answers(std::size(cases));
  std::vector<std::thread> senders;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    senders.emplace_back([&, k] {
      const int fd = connect_loopback(port_);
      if (fd < 0) return;
      const bool chunked = cases[k].head.find("chunked") != std::string::npos;
      send_all(fd, cases[k].head + "\r\n" + (chunked ? "4000000\r\n" : ""));
      const std::string piece(1u << 20, 'x');
      for (std::size_t sent = 0; sent < kBody && send_all(fd, piece); sent += piece.size()) {
      }
      ::shutdown(fd, SHUT_WR);
      answers[k] = read_until_closed(fd, std::chrono::seconds(60));
      ::close(fd);
    });
  }
  for (auto& sender : senders) sender.join();
  const std::uint64_t peak = peak_resident_kib(process_->pid());
  std::printf("%zu refused requests of 64 MiB bodies at once: the server's peak resident memory %llu KiB -> %llu KiB "
              "(+%llu KiB)\n",
              std::size(cases), static_cast<unsigned long long>(before), static_cast<unsigned long long>(peak),
              static_cast<unsigned long long>(growth_kib(before, peak)));
  EXPECT_LT(growth_kib(before, peak), kBoundKib);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_TRUE(answers[k].starts_with(cases[k].status_line)) << cases[k].what << ":\n" << answers[k].substr(0, 300);
    EXPECT_NE(answers[k].find("\r\nConnection: close\r\n"), std::string::npos) << cases[k].what;
    EXPECT_EQ(count_answers(answers[k]), 1u) << cases[k].what;
  }
  EXPECT_EQ(call("list_projects"), "[]");
}

// Every refusal, of the reader or of the judge, says Connection: close and ends the connection:
// a call pipelined after it in the same bytes is neither answered nor run. A client's
// Connection: close, or HTTP/1.0 without keep-alive, ends it after its answer alike.
TEST_F(ServeHostTest, ARefusalClosesAndNothingPipelinedAfterItIsAnswered) {
  const std::string admitted = admitted_lines();
  const std::string json = "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  const std::string chunked = "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* what;
    std::string request;
    const char* status_line;
  };
  const Case cases[] = {
      {"a blank before the method", " GET / HTTP/1.1\r\n" + admitted + "\r\n", "HTTP/1.1 400 "},
      {"HTTP/1.2", "GET / HTTP/1.2\r\n" + admitted + "\r\n", "HTTP/1.1 400 "},
      {"a lower-case method", "post /ipc/get_system_status HTTP/1.1\r\n" + admitted + json, "HTTP/1.1 501 "},
      {"a bare LF in a chunk extension", "POST /ipc/get_system_status HTTP/1.1\r\n" + admitted + chunked +
                                             "2;a\nb\r\n{}\r\n0\r\n\r\n", "HTTP/1.1 400 "},
      {"a trailer", "POST /ipc/get_system_status HTTP/1.1\r\n" + admitted + chunked + "2\r\n{}\r\n0\r\nT: v\r\n\r\n",
       "HTTP/1.1 400 "},
      {"a head over 64 KiB", "GET / HTTP/1.1\r\n" + admitted + "X-Big: " + std::string(70000, 'x') + "\r\n\r\n",
       "HTTP/1.1 431 "},
      {"a body over 64 MiB", "POST /ipc/get_system_status HTTP/1.1\r\n" + admitted +
                                 "Content-Type: application/json\r\nContent-Length: 67108865\r\n\r\n", "HTTP/1.1 413 "},
      {"another transfer coding", "POST /ipc/get_system_status HTTP/1.1\r\n" + admitted +
                                      "Content-Type: application/json\r\nTransfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 501 "},
      {"no Host", "GET / HTTP/1.1\r\nCookie: kestrum_token=" + token_ + "\r\n\r\n", "HTTP/1.1 400 "},
      {"another Host", "GET / HTTP/1.1\r\nHost: evil.example\r\nCookie: kestrum_token=" + token_ + "\r\n\r\n",
       "HTTP/1.1 403 "},
      {"no cookie", "POST /ipc/get_system_status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" + json,
       "HTTP/1.1 403 "},
      {"a form", "POST /ipc/get_system_status HTTP/1.1\r\n" + admitted +
                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 2\r\n\r\n{}", "HTTP/1.1 415 "},
      {"PUT", "PUT /ipc/get_system_status HTTP/1.1\r\n" + admitted + json, "HTTP/1.1 501 "},
      {"a GET with a body", "GET / HTTP/1.1\r\n" + admitted + "Content-Length: 2\r\n\r\n{}", "HTTP/1.1 400 "},
  };
  const std::string pipelined = admitted_call("set_preview_running", R"({"running":false})");
  for (const Case& c : cases) {
    const std::string answer = exchange_once(port_, c.request + pipelined);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.what << ":\n" << answer.substr(0, 300);
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.what;
    EXPECT_EQ(count_answers(answer), 1u) << c.what << ":\n" << answer.substr(0, 600);
    EXPECT_FALSE(answer.ends_with("<still open>")) << c.what;
  }
  EXPECT_TRUE(call("get_preview_frame").starts_with("KSTRPF01")) << "a call pipelined after a refusal ran";
  // A refusal after the answer to a HEAD on the same connection is a whole answer, text and all.
  const std::string after_head =
      exchange_once(port_, "HEAD / HTTP/1.1\r\n" + admitted + "\r\n GET / HTTP/1.1\r\n" + admitted + "\r\n");
  EXPECT_EQ(count_answers(after_head), 2u) << after_head;
  EXPECT_TRUE(after_head.ends_with("\r\n\r\nBad Request: a malformed request line.\n")) << after_head;

  // The client's word on the connection, with a second request after it that only a kept
  // connection answers.
  const std::string second = "GET / HTTP/1.1\r\n" + admitted + "Connection: close\r\n\r\n";
  struct Kept {
    const char* what;
    std::string request;
    std::size_t answers;
    const char* connection;  // the first answer's Connection header
  };
  const Kept kept[] = {
      {"Connection: close", "GET / HTTP/1.1\r\n" + admitted + "Connection: close\r\n\r\n", 1, "close"},
      {"a call with Connection: close", "POST /ipc/get_system_status HTTP/1.1\r\n" + admitted +
                                            "Connection: close\r\n" + json, 1, "close"},
      {"HTTP/1.0", "GET / HTTP/1.0\r\n" + admitted + "\r\n", 1, "close"},
      {"HTTP/1.0 with keep-alive", "GET / HTTP/1.0\r\n" + admitted + "Connection: keep-alive\r\n\r\n", 2, "keep-alive"},
      {"HTTP/1.1", "GET / HTTP/1.1\r\n" + admitted + "\r\n", 2, nullptr},
  };
  for (const Kept& k : kept) {
    const std::string answer = exchange_once(port_, k.request + second);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << k.what << ":\n" << answer.substr(0, 300);
    EXPECT_EQ(count_answers(answer), k.answers) << k.what;
    const std::string first = answer.substr(0, answer.find("\r\n\r\n") + 2);
    if (k.connection) {
      EXPECT_NE(first.find(std::string("\r\nConnection: ") + k.connection + "\r\n"), std::string::npos) << k.what << first;
    } else {
      EXPECT_EQ(first.find("\r\nConnection:"), std::string::npos) << k.what << first;
    }
    EXPECT_FALSE(answer.ends_with("<still open>")) << k.what;
  }
}

// At an open-file limit of 1,500, 2,000 connections that begin a request line and send nothing
// more leave the program the descriptors it needs: calls are answered at once (the oldest idle
// connections are closed for new ones, not waited out), and recipes are saved and listed. (One
// that has sent nothing waits in the kernel first, and is the program's only after that.)
TEST_F(ServeHostTest, IdleSocketsLeaveTheProgramItsDescriptors) {
  constexpr int kLimit = 1500;
  constexpr int kIdle = 2000;
  constexpr auto kPromptly = std::chrono::seconds(1);  // well under the 5 s an idle connection is kept
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < kIdle + 200) GTEST_SKIP() << "too few file descriptors: " << files.rlim_cur;
  process_->terminate();
  ASSERT_EQ(process_->wait(), 0);
  start(std::nullopt, kLimit);

  std::vector<int> idle;
  for (int k = 0; k < kIdle; ++k) {
    idle.push_back(connect_begun(port_));
    ASSERT_GE(idle.back(), 0) << "connection " << k;
  }
  Headers headers = cookie();
  headers.emplace_back("Origin", origin());
  double slowest = 0;
  for (int k = 0; k < 3; ++k) {
    HttpClient fresh(port_, std::chrono::seconds(20));
    const auto asked = Clock::now();
    auto status = fresh.post("/ipc/get_system_status", headers, "{}", "application/json");
    const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
    slowest = std::max(slowest, seconds);
    ASSERT_TRUE(status) << "call " << k;
    EXPECT_EQ(status->status, 200) << "call " << k;
    EXPECT_LT(seconds, std::chrono::duration<double>(kPromptly).count()) << "call " << k;
  }
  for (int k = 0; k < 3; ++k) {
    model::RecipeDraft draft = valid_recipe_draft();
    draft.inspection.reference.reset();
    draft.name = "Flood " + std::to_string(k);
    const std::string saved =
        call("save_recipe", R"({"request":)" + records::to_json(model::RecipeSaveRequest{std::nullopt, std::nullopt, draft}) + "}");
    EXPECT_TRUE(saved.starts_with("{")) << saved;
  }
  const std::string listed = call("list_recipes");
  for (int k = 0; k < 3; ++k) EXPECT_NE(listed.find("\"Flood " + std::to_string(k) + "\""), std::string::npos) << listed;

  int closed = 0;
  for (int fd : idle) {
    char byte;
    if (poll_one(fd, POLLIN, 0) == 1 && receive_some(fd, &byte, 1, MSG_DONTWAIT) == 0) ++closed;
    ::close(fd);
  }
  std::printf("%d idle connections at an open-file limit of %d: calls answered in %.3f s at most; %d idle connections "
              "closed by the server\n",
              kIdle, kLimit, slowest, closed);
  EXPECT_GE(closed, kIdle - kLimit);
}

// The test's own open-file limit raised to its hard limit: whether it allows `needed`.
bool raise_own_file_limit(rlim_t needed) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  return files.rlim_cur >= needed;
}

// One answer read from a kept-alive connection: its head and its Content-Length's body, or ""
// when the server closed or said nothing whole within `limit`.
std::string read_one_answer(int fd, std::chrono::milliseconds limit) {
  std::string received;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const std::size_t head_end = received.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::smatch length;
      const std::string head = received.substr(0, head_end + 2);
      const std::size_t body = std::regex_search(head, length, std::regex("Content-Length: (\\d+)\r\n"))
                                   ? std::stoul(length[1])
                                   : 0;
      if (received.size() >= head_end + 4 + body) return received;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || poll_one(fd, POLLIN, static_cast<int>(left)) <= 0) return "";
    char chunk[65536];
    const ssize_t got = receive_some(fd, chunk, sizeof chunk);
    if (got <= 0) return "";
    received.append(chunk, static_cast<std::size_t>(got));
  }
}

// RFC 9112 and RFC 9110's small points: empty lines before a request line are skipped, a head
// whose lines end in a bare LF is answered at once, no HEAD answer carries a body whichever
// layer refuses it, each 431 names the limit it met, a target with a fragment is no path, and an
// HTTP/1.0 client is never sent an interim answer.
TEST_F(ServeHostTest, TheProtocolsSmallPointsHold) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string close = "Connection: close\r\n";
  std::string tiny_fields;
  while (tiny_fields.size() < 4000) tiny_fields += "a:b\r\n";
  struct Case {
    const char* what;
    std::string request;
    const char* status_line;
    std::optional<std::string> body_end;  // none: no body at all
    std::size_t answers = 1;
  };
  const Case cases[] = {
      {"a CRLF before a request line", "\r\nGET /?token=" + token_ + " HTTP/1.1\r\n" + host + close + "\r\n",
       "HTTP/1.1 200 ", ""},
      {"CRLFs between a call's body and the next call",
       admitted_call("get_system_status") + "\r\n\r\n" +
           "POST /ipc/get_system_status HTTP/1.1\r\n" + admitted_lines() + close +
           "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
       "HTTP/1.1 200 ", "}", 2},
      {"bare LFs", "GET / HTTP/1.1\n" + host.substr(0, host.size() - 2) + "\n\n", "HTTP/1.1 400 ",
       "Bad Request: a line of the head does not end in CRLF.\n"},
      {"too many fields", "GET / HTTP/1.1\r\n" + host + tiny_fields + "\r\n", "HTTP/1.1 431 ",
       "the header block has more than 100 fields.\n"},
      {"a folded field over 4 KiB", "GET / HTTP/1.1\r\n" + host + "X: " + std::string(3000, 'v') + "\r\n " +
           std::string(3000, 'w') + "\r\n\r\n", "HTTP/1.1 431 ", "a folded header field is over 4 KiB.\n"},
      {"a head over 64 KiB", "GET / HTTP/1.1\r\n" + host + "X: " + std::string(64u << 10, 'v') + "\r\n\r\n",
       "HTTP/1.1 431 ", "the header block is over 64 KiB.\n"},
      {"a HEAD without a Host", "HEAD / HTTP/1.1\r\n" + close + "\r\n", "HTTP/1.1 400 ", std::nullopt},
      {"a HEAD with bare LFs", "HEAD / HTTP/1.1\n" + host.substr(0, host.size() - 2) + "\n\n", "HTTP/1.1 400 ",
       std::nullopt},
      {"a HEAD of too many fields", "HEAD / HTTP/1.1\r\n" + host + tiny_fields + "\r\n", "HTTP/1.1 431 ", std::nullopt},
      {"a HEAD from a stranger", "HEAD / HTTP/1.1\r\nHost: evil.example\r\n\r\n", "HTTP/1.1 403 ", std::nullopt},
      // A fragment is never sent: with one, the path and the token would be read from two
      // strings, so that the first page would set the cookie and the second be refused.
      {"the printed URL's token after a fragment", "GET /#x?token=" + token_ + " HTTP/1.1\r\n" + host + close + "\r\n",
       "HTTP/1.1 400 ", "Bad Request: the request target is not a path.\n"},
      {"a fragment after the printed URL's token", "GET /?token=" + token_ + "#x HTTP/1.1\r\n" + host + close + "\r\n",
       "HTTP/1.1 400 ", "Bad Request: the request target is not a path.\n"},
      {"a fragment of the manual's folder", "GET /manual/#x HTTP/1.1\r\n" + admitted_lines() + close + "\r\n",
       "HTTP/1.1 400 ", "Bad Request: the request target is not a path.\n"},
  };
  for (const Case& c : cases) {
    // Well within the 5 s a head may take: an answer that waits for it comes too late.
    const std::string answer = exchange_once(port_, c.request, std::chrono::seconds(2));
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.what << ":\n" << answer.substr(0, 300);
    EXPECT_FALSE(answer.ends_with("<still open>")) << c.what;
    EXPECT_EQ(count_answers(answer), c.answers) << c.what;
    if (c.body_end) {
      EXPECT_TRUE(answer.ends_with(*c.body_end)) << c.what << ":\n" << answer.substr(0, 300);
    } else {
      EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << c.what << " has a body:\n" << answer;
    }
  }

  // HTTP/1.0 has no 100 Continue: its client sends its body without waiting for one.
  const int fd = connect_loopback(port_);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, "POST /ipc/get_system_status HTTP/1.0\r\n" + admitted_lines() +
                               "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
  EXPECT_EQ(poll_one(fd, POLLIN, 500), 0) << "an interim answer to HTTP/1.0";
  ASSERT_TRUE(send_all(fd, "{}"));
  const std::string answer = read_until_closed(fd, std::chrono::seconds(20));
  ::close(fd);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
}

// No page of another origin can show the page or the manual in a frame: each answer says so
// both ways, the policy's frame-ancestors for browsers that read it and X-Frame-Options for
// those that do not.
TEST_F(ServeHostTest, ThePageAndTheManualCannotBeFramed) {
  struct Case {
    std::string target;
    Headers headers;
    int status;
    bool policy;  // carries a Content-Security-Policy
  };
  const Case cases[] = {
      {"/?token=" + token_, {}, 200, true},
      {"/", cookie(), 200, true},
      {"/somewhere/else", cookie(), 200, true},
      {"/manual/index.html", cookie(), 200, true},
      {"/manual/nowhere.html", cookie(), 404, false},
      {"/manual", cookie(), 301, false},
  };
  for (const Case& c : cases) {
    auto answer = client_->get(c.target, c.headers);
    ASSERT_TRUE(answer) << c.target;
    EXPECT_EQ(answer->status, c.status) << c.target;
    EXPECT_EQ(answer->header("X-Frame-Options"), "DENY") << c.target;
    if (c.policy) {
      EXPECT_NE(answer->header("Content-Security-Policy").find("; frame-ancestors 'none'"), std::string::npos)
          << c.target << ": " << answer->header("Content-Security-Policy");
    }
  }
}

// What a stranger's refused heads cost ends with their refusal: heads of 64 KiB in fields of
// three bytes (a foreign Host, or a malformed last line), each kept open by its peer after its
// answer, grow the server's peak memory by little, and an admitted call is answered meanwhile.
TEST_F(ServeHostTest, RefusedHeadsOfTinyFieldsAreNotHeldWhileTheirPeersKeepThemOpen) {
  constexpr int kPerCase = 250;
  // About 2 MiB is measured: the connections themselves, not their heads (1 MiB each before).
  constexpr std::uint64_t kBoundKib = kSanitizerRoom * (8u << 10);
  if (!raise_own_file_limit(2 * kPerCase + 200)) GTEST_SKIP() << "too few file descriptors";
  process_->terminate();
  ASSERT_EQ(process_->wait(), 0);
  start(std::nullopt, std::nullopt, memory_test_environment());
  std::string fields;
  while (fields.size() < 65000) fields += "a:b\r\n";
  struct Case {
    const char* what;
    std::string head;
  };
  const Case cases[] = {
      {"a foreign Host", "GET / HTTP/1.1\r\nHost: evil.example\r\n" + fields + "\r\n"},
      {"a malformed last line", "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" + fields +
                                    "bad line\r\n\r\n"},
  };
  reset_peak_resident(process_->pid());
  const std::uint64_t before = peak_resident_kib(process_->pid());
  std::vector<int> fds;
  for (const Case& c : cases) {
    ASSERT_LE(c.head.size(), 64u << 10) << c.what;
    for (int k = 0; k < kPerCase; ++k) {
      fds.push_back(connect_loopback(port_));
      ASSERT_GE(fds.back(), 0);
      ASSERT_TRUE(send_all(fds.back(), c.head)) << c.what;
    }
  }
  int refused = 0;
  for (int fd : fds) {
    if (read_one_answer(fd, std::chrono::seconds(10)).starts_with("HTTP/1.1 431 ")) ++refused;
  }
  const auto asked = Clock::now();
  EXPECT_EQ(call("list_projects"), "[]");
  const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
  const std::uint64_t peak = peak_resident_kib(process_->pid());
  for (int fd : fds) ::close(fd);
  std::printf("%zu refused heads of 64 KiB of tiny fields, kept open: the server's peak resident memory %llu KiB -> "
              "%llu KiB (+%llu KiB); a call meanwhile answered in %.3f s\n",
              fds.size(), static_cast<unsigned long long>(before), static_cast<unsigned long long>(peak),
              static_cast<unsigned long long>(growth_kib(before, peak)), seconds);
  EXPECT_EQ(refused, static_cast<int>(fds.size()));
  EXPECT_LT(growth_kib(before, peak), kBoundKib);
  EXPECT_LT(seconds, 1.0 * kSanitizerSlowness);
}

// Unfinished heads hold no more than their budget together, at any open-file limit: a thousand
// heads of 65,000 bytes that never end, against a budget lowered to 1 MiB, grow the server's
// peak memory by about the budget, the heads that began first are ended first, and calls are
// answered meanwhile.
TEST_F(ServeHostTest, UnfinishedHeadsHoldNoMoreThanTheirBudget) {
  constexpr int kLimit = 1500;
  constexpr int kHeads = 1000;
  constexpr std::size_t kBudget = 1u << 20;
  // About 2 MiB is measured (64 MiB before).
  constexpr std::uint64_t kBoundKib = kSanitizerRoom * (8u << 10);
  if (!raise_own_file_limit(kHeads + 200)) GTEST_SKIP() << "too few file descriptors";
  process_->terminate();
  ASSERT_EQ(process_->wait(), 0);
  auto environment = memory_test_environment();
  environment["KESTRUM_SERVE_HEAD_BUDGET"] = std::to_string(kBudget);
  start(std::nullopt, kLimit, environment);

  const std::string part = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\nX: " + std::string(65000 - 50, 'v');
  reset_peak_resident(process_->pid());
  const std::uint64_t before = peak_resident_kib(process_->pid());
  const auto began = Clock::now();
  std::vector<int> fds;
  for (int k = 0; k < kHeads; ++k) {
    fds.push_back(connect_loopback(port_));
    ASSERT_GE(fds.back(), 0);
    ASSERT_TRUE(send_all(fds.back(), part));
  }
  const auto asked = Clock::now();
  EXPECT_EQ(call("list_projects"), "[]");
  const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
  const std::uint64_t peak = peak_resident_kib(process_->pid());
  int early_closed = 0;
  for (int k = 0; k < kHeads * 9 / 10; ++k) early_closed += closed_by_server(fds[static_cast<std::size_t>(k)]) ? 1 : 0;
  // Within the 5 s a head may take, the heads that began first are ended for the budget alone.
  const bool within_head_deadline = Clock::now() - began < std::chrono::seconds(4);
  for (int fd : fds) ::close(fd);
  std::printf("%d unfinished heads of 65,000 bytes against a budget of %zu KiB: the server's peak resident memory "
              "%llu KiB -> %llu KiB (+%llu KiB); %d of the first %d ended; a call answered in %.3f s\n",
              kHeads, kBudget >> 10, static_cast<unsigned long long>(before), static_cast<unsigned long long>(peak),
              static_cast<unsigned long long>(growth_kib(before, peak)), early_closed, kHeads * 9 / 10, seconds);
  EXPECT_LT(growth_kib(before, peak), kBoundKib);
  EXPECT_LT(seconds, 1.0 * kSanitizerSlowness);
  if (within_head_deadline) {
    EXPECT_EQ(early_closed, kHeads * 9 / 10);
  }
}

// At the cap, the connections that were never let in go before the page's own: a client that
// keeps one connection alive gets every answer, 100 ms apart, while idle sockets beyond the cap,
// each with a request line begun, keep arriving.
TEST_F(ServeHostTest, AKeptAliveConnectionOutlivesAnIdleFlood) {
  constexpr int kLimit = 1500;
  constexpr int kFirstFlood = 1500;
  constexpr int kCalls = 20;
  constexpr int kFloodPerCall = 50;
  if (!raise_own_file_limit(kFirstFlood + kCalls * kFloodPerCall + 200)) GTEST_SKIP() << "too few file descriptors";
  process_->terminate();
  ASSERT_EQ(process_->wait(), 0);
  start(std::nullopt, kLimit);

  const int own = connect_loopback(port_);
  ASSERT_GE(own, 0);
  ASSERT_TRUE(send_all(own, admitted_call("get_system_status")));
  ASSERT_TRUE(read_one_answer(own, std::chrono::seconds(10)).starts_with("HTTP/1.1 200 "));
  std::vector<int> idle;
  auto flood = [&](int count) {
    for (int k = 0; k < count; ++k) {
      idle.push_back(connect_begun(port_));
    }
  };
  flood(kFirstFlood);
  int answered = 0;
  for (int k = 0; k < kCalls; ++k) {
    flood(kFloodPerCall);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!send_all(own, admitted_call("get_system_status"))) break;
    if (!read_one_answer(own, std::chrono::seconds(5)).starts_with("HTTP/1.1 200 ")) break;
    ++answered;
  }
  int closed = 0;
  for (int fd : idle) {
    if (fd >= 0 && closed_by_server(fd)) ++closed;
    if (fd >= 0) ::close(fd);
  }
  ::close(own);
  std::printf("%d calls on one kept-alive connection, 100 ms apart, among %zu idle sockets at a limit of %d: %d "
              "answered; %d idle sockets closed by the server\n",
              kCalls, idle.size(), kLimit, answered, closed);
  EXPECT_EQ(answered, kCalls);
  EXPECT_GE(closed, static_cast<int>(idle.size()) - kLimit);
}

// A head written in two pieces (as a client does whose second piece waits for the first one's
// acknowledgement) is not ended for the strangers' budget while, between its pieces, strangers
// pour unfinished heads of 60,000 bytes, twice a budget lowered to 1 MiB, until the budget has
// ended one of them: on a kept-alive connection, which the host has let in and never counts
// against the budget, and on a fresh connection for each call, whose first head is a stranger's
// until it is judged but holds far less than the strangers', which the budget ends first.
TEST_F(ServeHostTest, AHeadInPiecesOutlivesAFloodOfStrangersHeads) {
  constexpr int kCalls = 30;
  constexpr int kFloodPerCall = 40;
  constexpr std::size_t kBudget = 1u << 20;
  if (!raise_own_file_limit(kFloodPerCall + 200)) GTEST_SKIP() << "too few file descriptors";
  process_->terminate();
  ASSERT_EQ(process_->wait(), 0);
  start(std::nullopt, std::nullopt, {{"KESTRUM_SERVE_HEAD_BUDGET", std::to_string(kBudget)}});

  const std::string call = admitted_call("get_system_status");
  const std::size_t cut = call.find("\r\nCookie:");
  const std::string stranger = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\nX: " +
                               std::string(60000 - 50, 'v');
  for (const bool fresh : {false, true}) {
    const char* what = fresh ? "a fresh connection for each call" : "one kept-alive connection";
    int own = connect_loopback(port_);
    ASSERT_GE(own, 0) << what;
    if (!fresh) {
      ASSERT_TRUE(send_all(own, call));
      ASSERT_TRUE(read_one_answer(own, std::chrono::seconds(10)).starts_with("HTTP/1.1 200 ")) << what;
    }
    int answered = 0;
    int strangers_ended = 0;
    for (int k = 0; k < kCalls; ++k) {
      if (fresh && k > 0) {
        ::close(own);
        own = connect_loopback(port_);
      }
      if (own < 0 || !send_all(own, call.substr(0, cut))) break;
      // The first piece is read, and its head begun, before the strangers' heads.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::vector<int> flood;
      for (int j = 0; j < kFloodPerCall; ++j) {
        flood.push_back(connect_loopback(port_));
        if (flood.back() >= 0) send_all(flood.back(), stranger);
      }
      // The budget is met while the head waits for its second piece.
      for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
        if (std::any_of(flood.begin(), flood.end(), [](int fd) { return fd >= 0 && closed_by_server(fd); })) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      const bool sent = send_all(own, call.substr(cut));
      const bool ok = sent && read_one_answer(own, std::chrono::seconds(5)).starts_with("HTTP/1.1 200 ");
      for (int fd : flood) {
        if (fd >= 0 && closed_by_server(fd)) ++strangers_ended;
        if (fd >= 0) ::close(fd);
      }
      if (!ok) break;
      ++answered;
    }
    if (own >= 0) ::close(own);
    std::printf("%d calls on %s, each head in two pieces around %d strangers' unfinished heads of 60,000 bytes, against "
                "a budget of %zu KiB: %d answered; %d strangers' heads ended\n",
                kCalls, what, kFloodPerCall, kBudget >> 10, answered, strangers_ended);
    EXPECT_EQ(answered, kCalls) << what;
    // Else the budget was not met while a head waited, and the calls show nothing.
    EXPECT_GE(strangers_ended, answered) << what;
  }
}

// The connections the program holds are a few thousand at most, whatever its open-file limit,
// and sockets that have said nothing cost it little beside them: at a limit of 20,000, 6,000
// idle strangers that have begun a request line leave it holding at most 4,096 of them (and the
// one it is accepting, before the oldest is closed for it), while 6,000 that have said nothing
// are all held once the kernel hands them over, with the reserve left, none closed for
// another, and grow its memory by little; a call is answered either way.
TEST_F(ServeHostTest, IdleStrangersHoldAFewThousandConnectionsAtMostWhateverTheOpenFileLimit) {
  constexpr std::uint64_t kLimit = 20000;
  constexpr int kIdle = 6000;
  constexpr std::size_t kCap = 4096;
  constexpr std::size_t kReserve = 128;
  // About 1.5 MiB is measured for the silent ones (19,000 grow it by about 2.3 MiB).
  constexpr std::uint64_t kSilentBoundKib = kSanitizerRoom * (8u << 10);
  if (!raise_own_file_limit(kIdle + 200)) GTEST_SKIP() << "too few file descriptors";
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_max < kLimit) GTEST_SKIP() << "a hard open-file limit below " << kLimit;
  struct Case {
    const char* what;
    std::string first;  // what each sends, if anything
  };
  const Case cases[] = {{"begun a request line", "G"}, {"said nothing", ""}};
  for (const Case& c : cases) {
    process_->terminate();
    ASSERT_EQ(process_->wait(), 0);
    start(std::nullopt, kLimit, memory_test_environment());
    auto descriptors = [&] {
      std::size_t count = 0;
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process_->pid()) + "/fd")) {
        ++count;
      }
      return count;
    };
    // The program's own, its listening socket among them.
    const std::size_t own = descriptors();
    reset_peak_resident(process_->pid());
    const std::uint64_t before = peak_resident_kib(process_->pid());
    std::vector<int> idle;
    for (int k = 0; k < kIdle; ++k) {
      idle.push_back(connect_loopback(port_));
      ASSERT_GE(idle.back(), 0) << c.what << ": connection " << k;
      if (!c.first.empty()) {
        ASSERT_TRUE(send_all(idle.back(), c.first)) << c.what << ": connection " << k;
      }
    }
    // Until every one is accepted, the oldest closed for the newest where they take places.
    std::size_t held = descriptors();
    int closed = 0;
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
      held = std::max(held, descriptors());
      closed = 0;
      for (int fd : idle) closed += closed_by_server(fd) ? 1 : 0;
      if (c.first.empty() ? held >= own + kIdle : closed >= kIdle - static_cast<int>(kCap)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    held = std::max(held, descriptors());
    EXPECT_EQ(call("list_projects"), "[]") << c.what;
    const std::uint64_t growth = growth_kib(before, peak_resident_kib(process_->pid()));
    for (int fd : idle) ::close(fd);
    std::printf("%d idle strangers that have %s, at an open-file limit of %llu: the program holds %zu descriptors, %zu "
                "of its own; %d strangers closed by it; its peak resident memory +%llu KiB\n",
                kIdle, c.what, static_cast<unsigned long long>(kLimit), held, own, closed,
                static_cast<unsigned long long>(growth));
    if (c.first.empty()) {
      EXPECT_EQ(closed, 0) << c.what;
      EXPECT_GE(held, own + kIdle) << c.what << ": the silent sockets were not all held";
      EXPECT_LE(held, kLimit - kReserve) << c.what;
      EXPECT_LT(growth, kSilentBoundKib) << c.what;
    } else {
      EXPECT_LE(held, own + kCap + 1) << c.what;
      EXPECT_GE(closed, kIdle - static_cast<int>(kCap)) << c.what;
    }
  }
}

// The program placed in a folder of the test's own, with a manual the test lays out.
class ServedManualTest : public ServeHostTest {
 protected:
  void SetUp() override {
    manual_ = home_.path() / "app" / "resources" / "manual";
    fs::create_directories(manual_ / "race");
    fs::create_directories(home_.path() / "elsewhere");
    write(manual_ / "index.html", "<h1>index</h1>");
    write(manual_ / "race" / "page.html", "inside");
    write(home_.path() / "elsewhere" / "page.html", "OUTSIDE");
    fs::create_directory_symlink(home_.path() / "elsewhere", manual_ / "swap");
    start(place_program(home_.path() / "app"));
  }
  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  fs::path manual_;
};

// A folder of the manual trades places with a link to a folder outside it (renameat2 with
// RENAME_EXCHANGE) as fast as it can while its page is asked for: every answer is the page
// inside or not found, none the file outside.
TEST_F(ServedManualTest, AFolderSwappedForALinkWhileItsPageIsAskedForNeverAnswersOutside) {
  constexpr int kRequests = 2000;
  platform::testing::FolderSwapper swapper(manual_ / "race", manual_ / "swap");
  int inside = 0;
  int outside = 0;
  int not_found = 0;
  int other = 0;
  for (int k = 0; k < kRequests; ++k) {
    auto answer = client_->get("/manual/race/page.html", cookie());
    if (!answer) {
      ++other;
    } else if (answer->body.find("OUTSIDE") != std::string::npos) {
      ++outside;
    } else if (answer->status == 200 && answer->body == "inside") {
      ++inside;
    } else if (answer->status == 404) {
      ++not_found;
    } else {
      ++other;
    }
  }
  const long swaps = swapper.stop();
  std::printf("%d requests while the folder was swapped %ld times: %d outside, %d inside, %d not found, %d other\n",
              kRequests, swaps, outside, inside, not_found, other);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(other, 0);
  EXPECT_GT(inside, 0);
  EXPECT_GT(swaps, 0);
}

// A 1 GiB file (sparse, so it takes no disk) asked for once, then three times at once: each
// answer is the whole file, and the server's peak memory grows by far less than one of them.
TEST_F(ServedManualTest, ALargePageIsSentWholeWithinBoundedMemory) {
  constexpr std::uint64_t kSize = 1ull << 30;
  // A few hundred KiB are measured: pieces of 64 KiB, one per answer.
  constexpr std::uint64_t kBoundKib = 4u << 10;
  {
    std::ofstream(manual_ / "large.bin");
    fs::resize_file(manual_ / "large.bin", kSize);
  }
  auto fetch = [&] {
    HttpClient client(port_, std::chrono::seconds(60));
    std::uint64_t received = 0;
    bool zeros = true;
    auto answer = client.get_streamed("/manual/large.bin", cookie(), [&](std::string_view piece) {
      for (std::size_t i = 0; i < piece.size(); i += 4096) zeros = zeros && piece[i] == 0;
      received += piece.size();
    });
    return answer && answer->status == 200 && zeros ? received : 0;
  };
  for (int at_once : {1, 3}) {
    reset_peak_resident(process_->pid());
    const std::uint64_t before = peak_resident_kib(process_->pid());
    std::vector<std::uint64_t> received(static_cast<std::size_t>(at_once));
    std::vector<std::thread> clients;
    const auto begin = Clock::now();
    for (int k = 0; k < at_once; ++k) clients.emplace_back([&, k] { received[static_cast<std::size_t>(k)] = fetch(); });
    for (auto& client : clients) client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const std::uint64_t peak = peak_resident_kib(process_->pid());
    std::printf("%d at once of a 1 GiB page: the server's peak resident memory %llu KiB -> %llu KiB (+%llu KiB), %.1f s\n",
                at_once, static_cast<unsigned long long>(before), static_cast<unsigned long long>(peak),
                static_cast<unsigned long long>(growth_kib(before, peak)), seconds);
    for (std::uint64_t got : received) EXPECT_EQ(got, kSize) << at_once << " at once";
    EXPECT_LT(growth_kib(before, peak), kBoundKib) << at_once << " at once";
  }
}

// A manual folder that has lost its index: the manual is missing, and the served page says so
// in the words of the desktop's command, while the pages left are still served and a lower
// folder's missing index is only a page not found.
TEST_F(ServedManualTest, WithoutItsIndexTheManualIsMissingForItsIndexOnly) {
  fs::remove(manual_ / "index.html");
  write(manual_ / "en.html", "<h1>en</h1>");
  constexpr std::string_view kMissingManual = "The bundled user manual is missing. Reinstall the official app.\n";
  constexpr std::string_view kNotFound = "Not found: no such page in the user manual.\n";
  struct Case {
    const char* path;
    int status;
    std::string_view body;
  };
  for (const Case& c : {Case{"/manual/", 404, kMissingManual}, Case{"/manual/index.html", 404, kMissingManual},
                        Case{"/manual/race/", 404, kNotFound}, Case{"/manual/en.html", 200, "<h1>en</h1>"},
                        Case{"/manual/race/page.html", 200, "inside"}}) {
    auto answer = client_->get(c.path, cookie());
    ASSERT_TRUE(answer) << c.path << ": no whole answer";
    EXPECT_EQ(answer->status, c.status) << c.path;
    EXPECT_EQ(answer->body, c.body) << c.path;
  }
}

// The program alone in its folder, with no resource folder: the manual is missing, and the
// answer says so as the desktop's command does.
TEST_F(ServeHostTest, NoManualFolderAnswersTheMissingManual) {
  process_->terminate();
  ASSERT_EQ(process_->wait(), 0);
  start(place_program(home_.path() / "alone"));
  for (const char* path : {"/manual/", "/manual/index.html"}) {
    auto answer = client_->get(path, cookie());
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
    EXPECT_EQ(answer->body, "The bundled user manual is missing. Reinstall the official app.\n") << path;
  }
}

}  // namespace
}  // namespace kestrum::testing
