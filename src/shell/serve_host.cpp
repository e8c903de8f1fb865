// The front (http_front.hpp) reads every connection and hands whole requests to its workers;
// httplib parses, routes and answers each one from memory, but for a page of the manual, whose
// file the front sends. A command call is judged by the front from its header block alone (the
// token, Host and Origin, a JSON type), so a refused one is answered before its body is read;
// it is then posted to the event-loop thread and the worker waits for the one answer.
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

#include "app/commands/command_helpers.hpp"
#include "app/dispatch/json_text.hpp"
#include "base/ascii_case.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"
#include "shell/asset_service.hpp"
#include "shell/event_loop.hpp"
#include "shell/http_front.hpp"
#include "shell/ipc_router.hpp"
#include "shell/manual_files.hpp"
#include "shell/request_framing.hpp"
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

// The first cookie of that name in the Cookie headers.
std::optional<std::string_view> cookie_value(const std::vector<std::string_view>& headers, std::string_view name) {
  for (std::string_view header : headers) {
    while (!header.empty()) {
      std::size_t semicolon = header.find(';');
      std::string_view pair = header.substr(0, semicolon);
      while (pair.starts_with(' ')) pair.remove_prefix(1);
      std::size_t equals = pair.find('=');
      if (equals != std::string_view::npos && pair.substr(0, equals) == name) return pair.substr(equals + 1);
      if (semicolon == std::string_view::npos) break;
      header.remove_prefix(semicolon + 1);
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> header_values(const httplib::Request& request, const char* name) {
  std::vector<std::string_view> values;
  for (auto [at, end] = request.headers.equal_range(name); at != end; ++at) values.emplace_back(at->second);
  return values;
}

// What a request shows to be let in, from the front's reading of its header block or from
// httplib's: one rule judges both.
struct Credentials {
  std::vector<std::string_view> hosts;  // one, as the framing holds
  std::vector<std::string_view> origins;
  std::vector<std::string_view> cookies;
  bool token_in_query = false;
};

// The file body of the answer this worker is making. httplib's handlers see only the request
// and a response that holds no descriptor, so the manual's handler leaves its open page here
// for the exchange, which hands it to the front.
thread_local std::optional<BodySource>* answer_body = nullptr;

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
// Origin nor the cookie rules. After optional spaces and tabs the type is application/json (in
// any letter case), followed by nothing, spaces and tabs, or its parameters ("; charset=utf-8");
// any other byte after it (a vertical tab, a form feed) makes it another type.
bool is_json_body(const std::vector<std::string_view>& content_types) {
  if (content_types.size() != 1) return false;
  constexpr std::string_view kJson = "application/json";
  auto skip_blanks = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
  };
  std::string_view value = skip_blanks(content_types.front());
  if (value.size() < kJson.size() || !base::equals_ignoring_ascii_case(value.substr(0, kJson.size()), kJson)) {
    return false;
  }
  value = skip_blanks(value.substr(kJson.size()));
  return value.empty() || value.front() == ';';
}

void refuse(httplib::Response& response, const HeadRefusal& refusal) {
  response.status = refusal.status;
  response.set_content(refusal.text + "\n", "text/plain");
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
  std::optional<HeadRefusal> refusal(const Credentials& credentials) const {
    if (credentials.hosts.size() != 1 || credentials.hosts.front() != address) {
      return HeadRefusal{403, "Forbidden: unexpected Host header."};
    }
    for (std::string_view sent : credentials.origins) {
      if (sent != origin) return HeadRefusal{403, "Forbidden: cross-origin request."};
    }
    auto cookie = cookie_value(credentials.cookies, kTokenCookie);
    bool cookie_ok = cookie && equal_in_constant_time(*cookie, token);
    if (!credentials.token_in_query && !cookie_ok) return HeadRefusal{403, "Forbidden: open the URL printed at start-up."};
    return std::nullopt;
  }

  bool admitted(const httplib::Request& request, httplib::Response& response, bool query_token_allowed,
                bool& token_in_query) const {
    token_in_query = query_token_allowed && request.has_param("token") &&
                     equal_in_constant_time(request.get_param_value("token"), token);
    auto refused = refusal(Credentials{header_values(request, "Host"), header_values(request, "Origin"),
                                       header_values(request, "Cookie"), token_in_query});
    if (refused) refuse(response, *refused);
    return !refused;
  }

  // Every call is a POST, and the host takes no other: each one is judged here, in the front,
  // before its body is waited for, so that a refused call costs no body's reading. Its path
  // plays no part, so no spelling of it (percent-escapes) can reach httplib unjudged.
  std::optional<HeadRefusal> judge_head(std::string_view head) const {
    if (request_method(head) != "POST") return std::nullopt;
    if (auto refused = refusal(Credentials{shell::header_values(head, "Host"), shell::header_values(head, "Origin"),
                                           shell::header_values(head, "Cookie")})) {
      return refused;
    }
    if (!is_json_body(shell::header_values(head, "Content-Type"))) {
      return HeadRefusal{415, "Unsupported Media Type: a command's arguments are sent as application/json."};
    }
    return std::nullopt;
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
  // exist here, or be on another machine than the browser. The page's file goes to the front,
  // which sends it in bounded pieces after the head httplib writes.
  void serve_manual_request(const httplib::Request& request, httplib::Response& response) {
    bool token_in_query = false;
    if (!admitted(request, response, false, token_in_query)) return;
    ManualPage page = resources ? open_manual_page(*resources, request.path)
                                : ManualPage{404, "text/plain",
                                             std::string(app::kManualUnresolvedPrefix) + resources.error().reason + "\n"};
    response.status = page.status;
    response.set_header("X-Content-Type-Options", "nosniff");
    if (page.status != 200) return response.set_content(std::move(page.body), page.content_type);
    // The manual has no script; none may run beside the command channel of this origin.
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'self'; img-src 'self'");
    response.set_header("Content-Type", page.content_type);
    response.set_header("Content-Length", std::to_string(page.length));
    if (request.method != "HEAD" && answer_body) answer_body->emplace(BodySource{std::move(page.file), page.length});
  }

  // The manual's folder without its slash: its index's relative links ("en.html") would
  // otherwise resolve beside it, at the page's root.
  void redirect_to_manual(const httplib::Request& request, httplib::Response& response) {
    bool token_in_query = false;
    if (!admitted(request, response, false, token_in_query)) return;
    response.set_redirect(std::string(kManualPrefix), 301);
  }

  // Admitted by judge_head, which the front runs first for every call.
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
    std::optional<BodySource> body;
    struct Slot {
      explicit Slot(std::optional<BodySource>& body) { answer_body = &body; }
      ~Slot() { answer_body = nullptr; }
    } slot(body);
    bool closed = false;
    bool kept = server.process_request(stream, last, closed, nullptr);
    return Exchange{stream.take_response(), !kept || closed || last, std::move(body)};
  };
  // Its address is known once the front listens, and is set before the front starts.
  auto& host = *new ServeHost{context, running, random_token(), {}, {}};
  auto front = HttpFront::listen(
      port.value_or(0), limits, handle, [&host](std::string_view head) { return host.judge_head(head); },
      app::quote_json("The request body is larger than the 64 MiB limit."));
  if (!front) fail_fatally("unable to listen on 127.0.0.1" + (port ? ":" + std::to_string(*port) : std::string()));
  const int bound = (*front)->port();
  host.address = "127.0.0.1:" + std::to_string(bound);
  host.origin = "http://" + host.address;
  // The front drops every Range header: no answer is cut to a range, so none announces
  // that ranges are served (httplib would, for HEAD).
  server.set_pre_routing_handler([](const httplib::Request&, httplib::Response& response) {
    response.set_header("Accept-Ranges", "none");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get("/manual", [&host](const httplib::Request& request, httplib::Response& response) {
    host.redirect_to_manual(request, response);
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
