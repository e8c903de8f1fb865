// The front (http_front.hpp) reads every connection, each request once with Beast's parser, and
// judges each head (served_admission.hpp) before its body is read; its workers hand the whole
// requests here. Every handler that acts judges the request it runs by the same rule again,
// then answers it from memory, but for a page of the manual, whose open file the front sends.
// A command call is posted to the event-loop thread and the worker waits for the one answer.
#include "shell/serve_host.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <openssl/rand.h>
#include <sys/resource.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include "app/commands/command_helpers.hpp"
#include "app/dispatch/json_text.hpp"
#include "base/hex.hpp"
#include "shell/asset_service.hpp"
#include "shell/event_loop.hpp"
#include "shell/http_front.hpp"
#include "shell/ipc_router.hpp"
#include "shell/manual_files.hpp"
#include "shell/served_admission.hpp"
#include "shell/startup.hpp"

namespace kestrum::shell {
namespace {

constexpr std::string_view kIpcPrefix = "/ipc/";

std::string random_token() {
  std::uint8_t bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) fail_fatally("no random source for the access token");
  return base::hex_lower(bytes);
}

// A thousand idle sockets and more must fit beside the files the commands open.
void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

std::optional<std::size_t> parse_byte_count(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Exchange answer_with(unsigned status, std::string_view content_type, std::string body) {
  Exchange exchange;
  exchange.answer.result(status);
  exchange.answer.set(http::field::content_type, content_type);
  exchange.answer.body() = std::move(body);
  return exchange;
}

struct ServeHost {
  const ApplicationContext& context;
  RunningApplication& running;
  Admission admission;
  // Found once: the program does not move while it serves.
  std::expected<std::filesystem::path, app::FolderUnavailable> resources = program_resource_dir();

  Exchange handle(ServedRequest request) {
    switch (route_of(request)) {
      case Route::page:
        return unframed(serve_asset_request(request));
      case Route::manual_folder:
        return unframed(redirect_to_manual(request));
      case Route::manual:
        return unframed(serve_manual_request(request));
      case Route::command:
        return serve_command(std::move(request));
      case Route::unserved:
        break;
    }
    // Refused at its head already.
    return refusal_exchange(admission.refusal(request).value_or(unserved_method()));
  }

  // A page of another origin, even 127.0.0.1 on another port, would send the page's cookie
  // with the requests of a frame: no browser may show the page or the manual in one.
  static Exchange unframed(Exchange exchange) {
    exchange.answer.set("X-Frame-Options", "DENY");
    return exchange;
  }

  std::optional<Exchange> refused(const ServedRequest& request) const {
    if (auto refusal = admission.refusal(request)) return refusal_exchange(*refusal);
    return std::nullopt;
  }

  Exchange serve_asset_request(const ServedRequest& request) {
    if (auto refusal = refused(request)) return std::move(*refusal);
    AssetResponse asset = serve_asset(*context.assets, context.served_policy, "", request.target());
    Exchange exchange = answer_with(static_cast<unsigned>(asset.status), asset.content_type, std::move(asset.body));
    exchange.answer.set(http::field::access_control_allow_origin, admission.origin);
    if (asset.policy) exchange.answer.set("Content-Security-Policy", *asset.policy);
    if (admission.opened_by_printed_url(request)) {
      exchange.answer.set(http::field::set_cookie, std::string(kTokenCookie) + "=" + admission.token +
                                                       "; HttpOnly; SameSite=Strict; Path=/");
    }
    return exchange;
  }

  // The manual's pages, for the browser that shows this page: the desktop's opener may not
  // exist here, or be on another machine than the browser. The page's file goes to the front,
  // which sends it in bounded pieces after the head.
  Exchange serve_manual_request(const ServedRequest& request) {
    if (auto refusal = refused(request)) return std::move(*refusal);
    ManualPage page = resources ? open_manual_page(*resources, request_path(request))
                                : ManualPage{404, "text/plain",
                                             std::string(app::kManualUnresolvedPrefix) + resources.error().reason + "\n"};
    Exchange exchange = answer_with(static_cast<unsigned>(page.status), page.content_type, std::move(page.body));
    exchange.answer.set("X-Content-Type-Options", "nosniff");
    if (page.status != 200) return exchange;
    // The manual has no script; none may run beside the command channel of this origin.
    exchange.answer.set("Content-Security-Policy",
                        "default-src 'none'; style-src 'self'; img-src 'self'; frame-ancestors 'none'");
    exchange.file = BodySource{std::move(page.file), page.length};
    return exchange;
  }

  // The manual's folder without its slash: its index's relative links ("en.html") would
  // otherwise resolve beside it, at the page's root.
  Exchange redirect_to_manual(const ServedRequest& request) {
    if (auto refusal = refused(request)) return std::move(*refusal);
    Exchange exchange;
    exchange.answer.result(http::status::moved_permanently);
    exchange.answer.set(http::field::location, kManualPrefix);
    return exchange;
  }

  Exchange serve_command(ServedRequest request) {
    if (auto refusal = refused(request)) return std::move(*refusal);
    // The decoded name is repaired as the window host's is, so that no answer carries invalid
    // UTF-8.
    std::string name = request_path(request);
    if (!name.starts_with(kIpcPrefix) || name.size() == kIpcPrefix.size()) {
      return answer_with(404, "text/plain", "Not Found: a command is called as POST /ipc/<command>.\n");
    }
    name.erase(0, kIpcPrefix.size());
    auto answer = std::make_shared<std::promise<app::CommandAnswer>>();
    auto future = answer->get_future();
    post_to_event_loop([this, name = std::move(name), body = std::move(request.body()), answer] {
      route_call(*running.dispatcher, answer_open_dialog_from_environment, name, body,
                 [answer](app::CommandAnswer a) { answer->set_value(std::move(a)); });
    });
    app::CommandAnswer result = future.get();
    switch (result.kind) {
      case app::CommandAnswer::Kind::json:
        return answer_with(200, "application/json", std::move(result.body));
      case app::CommandAnswer::Kind::bytes:
        return answer_with(200, "application/octet-stream", std::move(result.body));
      case app::CommandAnswer::Kind::error:
        break;
    }
    return answer_with(400, "application/json", std::move(result.body));
  }
};

}  // namespace

int run_serve_host(const ApplicationContext& context, RunningApplication& running,
                   std::optional<std::uint16_t> port) {
  raise_open_file_limit();
  FrontLimits limits;
  limits.max_body_bytes = app::kMaxRequestBodyBytes;
  // A test lowers what unjudged heads may hold together, to meet it with a few connections.
  if (const char* budget = std::getenv("KESTRUM_SERVE_HEAD_BUDGET")) {
    if (const auto bytes = parse_byte_count(budget)) limits.max_unjudged_head_bytes = *bytes;
  }
  // Its address is known once the front listens, and is set before the front starts.
  auto& host = *new ServeHost{context, running, Admission{random_token(), {}, {}}};  // lives until the process ends
  auto front = HttpFront::listen(
      port.value_or(0), limits, [&host](ServedRequest request) { return host.handle(std::move(request)); },
      [&host](const ServedRequest& head, bool carries_body) { return host.admission.judge_head(head, carries_body); },
      app::quote_json("The request body is larger than the 64 MiB limit."));
  if (!front) fail_fatally("unable to listen on 127.0.0.1" + (port ? ":" + std::to_string(*port) : std::string()));
  const int bound = (*front)->port();
  host.admission.address = "127.0.0.1:" + std::to_string(bound);
  host.admission.origin = "http://" + host.admission.address;

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto quit = [](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);

  // The front is never stopped, since stopping waits for its workers: the process ends with
  // the loop, and a worker may still be waiting for an answer that will not come.
  (*front).release()->start();
  std::printf("KESTRUM Studio is serving http://%s/?token=%s\n", host.admission.address.c_str(),
              host.admission.token.c_str());
  std::fflush(stdout);
  g_main_loop_run(loop);
  return 0;
}

}  // namespace kestrum::shell
