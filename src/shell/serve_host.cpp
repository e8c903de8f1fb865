// The front (http_front.hpp) reads every connection and hands whole requests to its workers;
// httplib parses, routes and answers each one from memory. A command call is posted to the
// event-loop thread and the worker waits for the one answer.
#include "shell/serve_host.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <httplib.h>
#include <openssl/rand.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

#include "app/dispatch/json_text.hpp"
#include "base/ascii_case.hpp"
#include "base/hex.hpp"
#include "base/trim_white_space.hpp"
#include "base/utf8.hpp"
#include "shell/asset_service.hpp"
#include "shell/event_loop.hpp"
#include "shell/http_front.hpp"
#include "shell/ipc_router.hpp"
#include "shell/manual_files.hpp"
#include "shell/startup.hpp"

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

// httplib's request handling, run on a request the front has read whole.
class RequestReader final : public httplib::Server {
 public:
  using Server::process_request;
};

// The request's bytes in, the answer's bytes out; the socket stays with the front.
class MemoryStream final : public httplib::Stream {
 public:
  MemoryStream(std::string request, const Peer& peer) : request_(std::move(request)), peer_(peer) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    std::size_t count = std::min(size, request_.size() - read_);
    std::memcpy(ptr, request_.data() + read_, count);
    read_ += count;
    return static_cast<ssize_t>(count);
  }
  ssize_t write(const char* ptr, size_t size) override {
    response_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.remote_ip;
    port = peer_.remote_port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.local_ip;
    port = peer_.local_port;
  }
  socket_t socket() const override { return INVALID_SOCKET; }
  std::string take_response() { return std::move(response_); }

 private:
  std::string request_;
  std::size_t read_ = 0;
  const Peer& peer_;
  std::string response_;
};

// A thousand idle sockets and more must fit beside the files the commands open.
void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

// A command's arguments are a JSON object, and only a JSON body is taken: a form, a multipart
// or a plain-text body is what a page of another site can send without asking first, so
// refusing every other type keeps such a request out even where a browser sends neither its
// Origin nor the cookie rules. Parameters ("; charset=utf-8") are allowed.
bool is_json_body(const httplib::Request& request) {
  if (request.get_header_value_count("Content-Type") != 1) return false;
  const std::string header = request.get_header_value("Content-Type");
  const std::string_view type = base::trim_white_space(std::string_view(header).substr(0, header.find(';')));
  return base::equals_ignoring_ascii_case(type, "application/json");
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
  // Found once: the program does not move while it serves.
  std::expected<std::filesystem::path, app::FolderUnavailable> resources = program_resource_dir();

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

  // The manual's pages, for the browser that shows this page: the desktop's opener may not
  // exist here, or be on another machine than the browser.
  void serve_manual_request(const httplib::Request& request, httplib::Response& response) {
    bool token_in_query = false;
    if (!admitted(request, response, false, token_in_query)) return;
    ManualFile file = resources ? read_manual_file(*resources, request.path)
                                : ManualFile{404, "text/plain", "Not found: the user manual is not installed.\n"};
    response.status = file.status;
    response.set_header("X-Content-Type-Options", "nosniff");
    // The manual has no script; none may run beside the command channel of this origin.
    if (file.status == 200) response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'self'; img-src 'self'");
    response.set_content(std::move(file.body), file.content_type);
  }

  // Runs before httplib reads the body (it would parse a multipart one first), so a refused
  // call is answered before any of it is looked at. True when the call was refused.
  bool refuse_command(const httplib::Request& request, httplib::Response& response) const {
    bool token_in_query = false;
    if (!admitted(request, response, false, token_in_query)) return true;
    if (!is_json_body(request)) {
      refuse(response, 415, "Unsupported Media Type: a command's arguments are sent as application/json.");
      return true;
    }
    return false;
  }

  // Admitted by refuse_command, which runs first for every call.
  void serve_command(const httplib::Request& request, httplib::Response& response) {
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
  raise_open_file_limit();
  auto& server = *new RequestReader();  // lives until the process ends
  FrontLimits limits;
  limits.max_body_bytes = app::kMaxRequestBodyBytes;
  limits.workers = CPPHTTPLIB_THREAD_POOL_COUNT;
  // What the answers' Keep-Alive header announces.
  server.set_keep_alive_max_count(limits.max_requests_per_connection);
  server.set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.idle_timeout).count());
  server.set_payload_max_length(limits.max_body_bytes);
  auto handle = [&server](std::string request, bool last, const Peer& peer) {
    MemoryStream stream(std::move(request), peer);
    bool closed = false;
    bool kept = server.process_request(stream, last, closed, nullptr);
    return Exchange{stream.take_response(), !kept || closed || last};
  };
  auto front = HttpFront::listen(port.value_or(0), limits, handle,
                                 app::quote_json("The request body is larger than the 64 MiB limit."));
  if (!front) fail_fatally("unable to listen on 127.0.0.1" + (port ? ":" + std::to_string(*port) : std::string()));
  const int bound = (*front)->port();

  auto& host = *new ServeHost{context, running, random_token(), "127.0.0.1:" + std::to_string(bound),
                 "http://127.0.0.1:" + std::to_string(bound)};
  server.set_pre_routing_handler([&host](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "POST" && request.path.starts_with(kIpcPrefix) && host.refuse_command(request, response)) {
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get(R"(/manual/.*)", [&host](const httplib::Request& request, httplib::Response& response) {
    host.serve_manual_request(request, response);
  });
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

  // The front is never stopped: the process ends with the loop (a worker may still be waiting
  // for an answer that will not come).
  (*front).release()->start();
  std::printf("KESTRUM Studio is serving http://%s/?token=%s\n", host.address.c_str(),
              host.token.c_str());
  std::fflush(stdout);
  g_main_loop_run(loop);
  return 0;
}

}  // namespace kestrum::shell
