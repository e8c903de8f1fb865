// The page policies: the window's release policy word for word, a development build's equal to
// it but for connect-src, which also allows the development server's HTTP and WebSocket
// origins; how window requests map onto that server, and the policy of the page it writes.
#include <gtest/gtest.h>

#include "shell/development_server.hpp"
#include "shell/security_policy.hpp"

namespace kestrum::shell {
namespace {

constexpr const char* kServer = "http://127.0.0.1:5173";

TEST(PagePolicy, TheReleasePolicyIsUnchangedAndTheDevelopmentPolicyOnlyAddsTheServersTwoOrigins) {
  const ContentSecurityPolicy release = window_policy("kestrum://localhost");
  EXPECT_EQ(policy_header(release, {}),
            "default-src 'self'; connect-src ipc: kestrum://localhost; img-src 'self' blob: data:; "
            "style-src 'self' 'unsafe-inline'");

  const ContentSecurityPolicy development = development_policy("kestrum://localhost", kServer);
  ASSERT_EQ(development.directives.size(), release.directives.size());
  for (std::size_t i = 0; i < release.directives.size(); ++i) {
    const auto& [name, sources] = release.directives[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(development.directives[i].first, name);
    std::vector<std::string> expected = sources;
    if (name == "connect-src") {
      expected.push_back("http://127.0.0.1:5173");
      expected.push_back("ws://127.0.0.1:5173");
    }
    EXPECT_EQ(development.directives[i].second, expected);
  }
  EXPECT_EQ(websocket_origin("https://dev.example:8443"), "wss://dev.example:8443");
}

TEST(DevelopmentServer, WindowRequestsKeepTheirPathAndQueryOnTheServer) {
  const std::pair<const char*, const char*> cases[] = {
      {"kestrum://localhost/", "http://127.0.0.1:5173/"},
      {"kestrum://localhost", "http://127.0.0.1:5173/"},
      {"kestrum://localhost/src/main.tsx?t=1700000000000", "http://127.0.0.1:5173/src/main.tsx?t=1700000000000"},
      {"kestrum://localhost/node_modules/.vite/deps/react.js?v=3f2a#top", "http://127.0.0.1:5173/node_modules/.vite/deps/react.js?v=3f2a"},
      {"kestrum://localhost/@vite/client", "http://127.0.0.1:5173/@vite/client"},
      {"elsewhere://host/secret", "http://127.0.0.1:5173/"},
  };
  for (const auto& [uri, url] : cases) EXPECT_EQ(development_url(kServer, "kestrum://localhost", uri), url) << uri;
}

TEST(DevelopmentServer, ThePageItWritesRunsOnlyItsOwnModulesAndItsInlineScriptsByHash) {
  const ContentSecurityPolicy policy = development_policy("kestrum://localhost", kServer);
  // The shape of the page the server writes: its client module, an inline preamble, the entry.
  const std::string page =
      "<html><head><script type=\"module\" src=\"/@vite/client\"></script>"
      "<script type=\"module\">abc</script><script type=\"module\" src=\"/src/main.tsx\"></script>"
      "<script></script></head></html>";
  AssetResponse answer = development_response(policy, 200, "text/html", page);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, page);
  ASSERT_TRUE(answer.policy);
  // SHA-256 of "abc", Base64.
  EXPECT_EQ(*answer.policy, policy_header(policy, {}) +
                                "; script-src 'self' 'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");

  AssetResponse module = development_response(policy, 200, "text/javascript", "export {}");
  EXPECT_FALSE(module.policy);
  EXPECT_EQ(module.content_type, "text/javascript");
  AssetResponse missing = development_response(policy, 404, "text/plain", "not found");
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(missing.policy);
}

}  // namespace
}  // namespace kestrum::shell
