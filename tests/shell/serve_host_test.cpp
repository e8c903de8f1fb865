// kestrum-studio --serve: the printed URL's token becomes an HttpOnly SameSite=Strict cookie;
// requests without it, with another Host or from another origin are refused before any
// command runs; the page, its style sheet and unknown paths are served as the asset table
// says; oversized bodies are refused with a clear error and the host keeps serving.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

#include "host_process.hpp"

namespace kestrum::testing {
namespace {

class ServeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    process_.emplace(std::vector<std::string>{"--serve"}, home_.path());
    auto line = process_->read_line();
    ASSERT_TRUE(line) << process_->error_output();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(*line, match, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))")))
        << *line;
    port_ = std::stoi(match[1]);
    token_ = match[2];
    client_.emplace("127.0.0.1", port_);
    client_->set_read_timeout(30, 0);
  }
  void TearDown() override {
    process_->terminate();
    EXPECT_EQ(process_->wait(), 0);
  }
  httplib::Headers cookie() const { return {{"Cookie", "kestrum_token=" + token_}}; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  TempHome home_;
  std::optional<HostProcess> process_;
  std::optional<httplib::Client> client_;
  int port_ = 0;
  std::string token_;
};

TEST_F(ServeHostTest, ThePageRequestWithTheTokenSetsAStrictHttpOnlyCookie) {
  auto page = client_->Get("/?token=" + token_);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(page->get_header_value("Set-Cookie"),
            "kestrum_token=" + token_ + "; HttpOnly; SameSite=Strict; Path=/");
  std::string policy = page->get_header_value("Content-Security-Policy");
  EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self' 'sha256-"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("nonce-"), std::string::npos) << policy;
}

TEST_F(ServeHostTest, RequestsWithoutTheTokenAnotherHostOrAnotherOriginAreRefused) {
  struct Case {
    const char* what;
    httplib::Headers headers;
  };
  const Case cases[] = {
      {"no cookie", {}},
      {"wrong cookie", {{"Cookie", "kestrum_token=" + std::string(32, '0')}}},
      {"foreign host", {{"Cookie", "kestrum_token=" + token_}, {"Host", "evil.example:" + std::to_string(port_)}}},
      {"foreign origin", {{"Cookie", "kestrum_token=" + token_}, {"Origin", "http://evil.example"}}},
      {"other port origin", {{"Cookie", "kestrum_token=" + token_}, {"Origin", "http://127.0.0.1:1"}}},
  };
  for (const Case& c : cases) {
    auto command = client_->Post("/ipc/get_system_status", c.headers, "{}", "application/json");
    ASSERT_TRUE(command) << c.what;
    EXPECT_EQ(command->status, 403) << c.what;
    auto page = client_->Get("/", c.headers);
    ASSERT_TRUE(page) << c.what;
    EXPECT_EQ(page->status, 403) << c.what;
  }
  auto wrong_token = client_->Get("/?token=" + std::string(32, 'f'));
  EXPECT_EQ(wrong_token->status, 403);
  // The token of the printed URL opens the page; commands need the cookie.
  auto query_token = client_->Post("/ipc/get_system_status?token=" + token_, "{}", "application/json");
  EXPECT_EQ(query_token->status, 403);
}

TEST_F(ServeHostTest, TheCookieAndOwnOriginReachTheDispatcher) {
  httplib::Headers headers = cookie();
  headers.emplace("Origin", origin());
  auto answer = client_->Post("/ipc/no_such_command", headers, "{}", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 400);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(answer->body, "\"Command no_such_command not found\"");

  auto status = client_->Post("/ipc/get_system_status", headers, "{}", "application/json");
  EXPECT_EQ(status->status, 200);
  EXPECT_EQ(status->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(status->body.substr(0, 22), R"({"appVersion":"1.0.4",)");
  auto frame = client_->Post("/ipc/get_preview_frame", headers, "", "application/json");
  EXPECT_EQ(frame->status, 200);
  EXPECT_EQ(frame->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(frame->body.substr(0, 8), "KSTRPF01");
  auto refused = client_->Post("/ipc/set_preview_running", headers, R"({"running":"true"})", "application/json");
  EXPECT_EQ(refused->status, 400);
  auto dialog = client_->Post("/ipc/plugin:dialog%7Copen", headers, R"({"options":{}})", "application/json");
  EXPECT_EQ(dialog->status, 200);
  EXPECT_EQ(dialog->body, "null");
}

TEST_F(ServeHostTest, AMalformedCommandNameIsNotFoundUnderItsRepairedText) {
  httplib::Headers headers = cookie();
  headers.emplace("Origin", origin());
  client_->set_url_encode(false);
  auto answer = client_->Post("/ipc/get%E2%82_status%FF", headers, "{}", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 400);
  EXPECT_EQ(answer->body, "\"Command get\xEF\xBF\xBD_status\xEF\xBF\xBD not found\"");
}

TEST_F(ServeHostTest, AssetsAreServedAsTheTableSays) {
  auto page = client_->Get("/", cookie());
  ASSERT_TRUE(page);
  std::smatch sheet;
  ASSERT_TRUE(std::regex_search(page->body, sheet, std::regex(R"(href="(/assets/[^"]+\.css)\")")));
  auto style = client_->Get(sheet[1].str(), cookie());
  EXPECT_EQ(style->status, 200);
  EXPECT_EQ(style->get_header_value("Content-Type"), "text/css");
  EXPECT_FALSE(style->has_header("Content-Security-Policy"));
  for (const char* path : {"/nowhere", "/index.html?x=1", "/index%2Ehtml", "/assets/"}) {
    auto other = client_->Get(path, cookie());
    ASSERT_TRUE(other) << path;
    EXPECT_EQ(other->status, 200) << path;
    EXPECT_EQ(other->body, page->body) << path;
    EXPECT_TRUE(other->has_header("Content-Security-Policy")) << path;
  }
}

TEST_F(ServeHostTest, AnOversizedBodyIsRefusedAndTheHostKeepsServing) {
  std::string huge((64u << 20) + 1, ' ');
  auto refused = client_->Post("/ipc/get_system_status", cookie(), huge, "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  EXPECT_NE(refused->body.find("larger than"), std::string::npos);
  auto page = client_->Get("/", cookie());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
}

}  // namespace
}  // namespace kestrum::testing
