// kestrum-studio: the window by default; `--serve [PORT]` (loopback HTTP) and `--headless`
// (line protocol on standard input and output) for tests and stations without a display.
// Exit status 0 for a normal end or a start handed to the running window (or a scripted host
// stopped by a held data folder), 1 for a window start stopped by a held data folder, 101 for
// failures.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "shell/headless_host.hpp"
#include "shell/serve_host.hpp"
#include "shell/startup.hpp"
#include "shell/window_host.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: kestrum-studio [--serve [PORT] | --headless]\n"
    "  (no option)    open the KESTRUM Studio window\n"
    "  --serve [PORT] serve the interface on http://127.0.0.1:PORT/ (a free port when\n"
    "                 omitted) and print the URL to open in a browser\n"
    "  --headless     answer one JSON request per line on standard input\n";

bool has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

[[noreturn]] void finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrum::shell;
  std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "--help" || mode == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::optional<std::uint16_t> port;
  if (mode == "--serve" && argc > 2) {
    port = parse_port(argv[2]);
    if (!port) {
      std::fprintf(stderr, "kestrum-studio: invalid port '%s'\n%s", argv[2], kUsage);
      return kExitFatal;
    }
  }

  ApplicationContext context = build_context_on_thread();

  if (mode == "--serve" || mode == "--headless") {
    // A reader that went away must not end the process; its writes just fail.
    std::signal(SIGPIPE, SIG_IGN);
    auto running = setup_app(one_line_notice());
    if (!running) fail_fatally(running.error().message);
    int status = mode == "--serve" ? run_serve_host(context, **running, port)
                                   : run_headless_host(**running);
    finish(status);
  }
  if (!has_display()) {
    fail_fatally(
        "no display is available for the window.\n"
        "Start `kestrum-studio --serve [PORT]` instead and open the printed URL in a browser.");
  }
  finish(run_window_host(context));
}
