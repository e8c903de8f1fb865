// The front (http_front.hpp) reads every connection, each request once with Beast's parser, and
// judges each head (served_admission.hpp) before its body is read; its workers hand the whole
// requests to the routes (served_routes.hpp), which judge each again and run it on the host's
// services. A command call is posted to the event-loop thread and the worker waits for the one
// answer.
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
#include "shell/served_routes.hpp"
#include "shell/startup.hpp"

namespace kestrum::shell {
namespace {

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

// The host's own services: the embedded page, the manual of the program's resource folder, and
// the dispatcher on the event-loop thread, whose one answer a worker waits for.
ServedServices host_services(const ApplicationContext& context, RunningApplication& running) {
  // Found once: the program does not move while it serves.
  auto resources = std::make_shared<const std::expected<std::filesystem::path, app::FolderUnavailable>>(
      program_resource_dir());
  return ServedServices{
      [&context](std::string_view target) {
        return serve_asset(*context.assets, context.served_policy, "", target);
      },
      [resources](std::string_view path) {
        if (!*resources) {
          return ManualPage{404, "text/plain",
                            std::string(app::kManualUnresolvedPrefix) + resources->error().reason + "\n"};
        }
        return open_manual_page(**resources, path);
      },
      [&running](std::string name, std::string arguments) {
        auto answer = std::make_shared<std::promise<app::CommandAnswer>>();
        auto future = answer->get_future();
        post_to_event_loop([&running, name = std::move(name), arguments = std::move(arguments), answer] {
          route_call(*running.dispatcher, answer_open_dialog_from_environment, name, arguments,
                     [answer](app::CommandAnswer a) { answer->set_value(std::move(a)); });
        });
        return future.get();
      }};
}

}  // namespace

int run_serve_host(const ApplicationContext& context, RunningApplication& running,
                   std::optional<std::uint16_t> port) {
  raise_open_file_limit();
  FrontLimits limits;
  limits.max_body_bytes = app::kMaxRequestBodyBytes;
  // A test lowers what strangers' unjudged heads may hold together, to meet it with a few
  // connections.
  if (const char* budget = std::getenv("KESTRUM_SERVE_HEAD_BUDGET")) {
    if (const auto bytes = parse_byte_count(budget)) limits.max_unjudged_head_bytes = *bytes;
  }
  // Lives until the process ends. Its address is known once the front listens, and is set
  // before the front starts.
  auto& host = *new ServedRoutes{Admission{random_token(), {}, {}}, host_services(context, running)};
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
