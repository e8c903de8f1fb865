// httplib on its own threads; each command call is posted to the event-loop thread and the
// HTTP thread waits for the one answer.
#include "shell/serve_host.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <httplib.h>
#include <openssl/rand.h>

#include <csignal>
#include <cstdio>
#include <future>
#include <thread>

#include "app/dispatch/json_text.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"
#include "shell/asset_service.hpp"
#include "shell/event_loop.hpp"
#include "shell/ipc_router.hpp"

namespace kestrum::shell {
namespace {

constexpr const char* kTokenCookie = "kestrum_token";
constexpr std::string_view kIpcPrefix = "/ipc/";

std::string random_token() {
  std::uint8_t bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) fail_fatally("no random source for the access token");
  return base::hex_lower(bytes);
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::optional<std::string> cookie_value(const httplib::Request& request, std::string_view name) {
  for (auto [at, end] = request.headers.equal_range("Cookie"); at != end; ++at) {
    std::string_view header = at->second;
    while (!header.empty()) {
      std::size_t semicolon = header.find(';');
      std::string_view pair = header.substr(0, semicolon);
      while (pair.starts_with(' ')) pair.remove_prefix(1);
      std::size_t equals = pair.find('=');
      if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
        return std::string(pair.substr(equals + 1));
      }
      if (semicolon == std::string_view::npos) break;
      header.remove_prefix(semicolon + 1);
    }
  }
  return std::nullopt;
}

void refuse(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  response.set_content(text + "\n", "text/plain");
}

struct ServeHost {
  const ApplicationContext& context;
  RunningApplication& running;
  std::string token;
  std::string address;  // 127.0.0.1:PORT
  std::string origin;   // http://127.0.0.1:PORT

  // Host and Origin first, then the token: from the page URL (page requests only) or its
  // cookie.
  bool admitted(const httplib::Request& request, httplib::Response& response, bool query_token_allowed,
                bool& token_in_query) const {
    if (request.get_header_value("Host") != address) {
      refuse(response, 403, "Forbidden: unexpected Host header.");
      return false;
    }
    if (request.has_header("Origin") && request.get_header_value("Origin") != origin) {
      refuse(response, 403, "Forbidden: cross-origin request.");
      return false;
    }
    token_in_query = query_token_allowed && request.has_param("token") &&
                     equal_in_constant_time(request.get_param_value("token"), token);
    auto cookie = cookie_value(request, kTokenCookie);
    bool cookie_ok = cookie && equal_in_constant_time(*cookie, token);
    if (!token_in_query && !cookie_ok) {
      refuse(response, 403, "Forbidden: open the URL printed at start-up.");
      return false;
    }
    return true;
  }

  void serve_asset_request(const httplib::Request& request, httplib::Response& response) {
    bool token_in_query = false;
    if (!admitted(request, response, true, token_in_query)) return;
    AssetResponse asset = serve_asset(*context.assets, context.served_policy, "", request.path);
    response.status = asset.status;
    response.set_header("Access-Control-Allow-Origin", origin);
    if (asset.policy) response.set_header("Content-Security-Policy", *asset.policy);
    if (token_in_query) {
      response.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + token +
                                            "; HttpOnly; SameSite=Strict; Path=/");
    }
    response.set_content(std::move(asset.body), asset.content_type);
  }

  void serve_command(const httplib::Request& request, httplib::Response& response) {
    bool token_in_query = false;
    if (!admitted(request, response, false, token_in_query)) return;
    // The server percent-decodes the path into raw bytes; the name is repaired as the window
    // host's is, so that no answer carries invalid UTF-8.
    std::string name = base::to_utf8_lossy(request.path.substr(kIpcPrefix.size()));
    auto answer = std::make_shared<std::promise<app::CommandAnswer>>();
    auto future = answer->get_future();
    std::string body = request.body;
    post_to_event_loop([this, name, body = std::move(body), answer] {
      route_call(*running.dispatcher, answer_open_dialog_from_environment, name, body,
                 [answer](app::CommandAnswer a) { answer->set_value(std::move(a)); });
    });
    app::CommandAnswer result = future.get();
    switch (result.kind) {
      case app::CommandAnswer::Kind::json:
        response.status = 200;
        response.set_content(std::move(result.body), "application/json");
        break;
      case app::CommandAnswer::Kind::bytes:
        response.status = 200;
        response.set_content(std::move(result.body), "application/octet-stream");
        break;
      case app::CommandAnswer::Kind::error:
        response.status = 400;
        response.set_content(std::move(result.body), "application/json");
        break;
    }
  }
};

}  // namespace

int run_serve_host(const ApplicationContext& context, RunningApplication& running,
                   std::optional<std::uint16_t> port) {
  auto& server = *new httplib::Server();  // lives until the process ends
  // Headers and body go out in separate writes; without this each answer waits for the
  // peer's delayed acknowledgement (about 40 ms).
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(1000);
  server.set_payload_max_length(app::kMaxRequestBodyBytes);
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.status == 413) {
      response.set_content(app::quote_json("The request body is larger than the 64 MiB limit."),
                           "application/json");
    }
  });
  int bound = port && *port != 0 ? (server.bind_to_port("127.0.0.1", *port) ? *port : -1)
                                 : server.bind_to_any_port("127.0.0.1");
  if (bound <= 0) fail_fatally("unable to listen on 127.0.0.1" +
                               (port ? ":" + std::to_string(*port) : std::string()));

  auto& host = *new ServeHost{context, running, random_token(), "127.0.0.1:" + std::to_string(bound),
                 "http://127.0.0.1:" + std::to_string(bound)};
  server.Get(R"(/.*)", [&host](const httplib::Request& request, httplib::Response& response) {
    host.serve_asset_request(request, response);
  });
  server.Post(R"(/ipc/.+)", [&host](const httplib::Request& request, httplib::Response& response) {
    host.serve_command(request, response);
  });

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto quit = [](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);

  // The listener is never joined: the process ends with the loop (a handler may still be
  // waiting for an answer that will not come).
  std::thread([&server] { server.listen_after_bind(); }).detach();
  std::printf("KESTRUM Studio is serving http://%s/?token=%s\n", host.address.c_str(),
              host.token.c_str());
  std::fflush(stdout);
  g_main_loop_run(loop);
  return 0;
}

}  // namespace kestrum::shell
