// Reader thread -> event-loop thread -> dispatcher; answers are written whole, one per line,
// from whichever thread answers. A line that is not a request object gets an error answer
// with the id it carried (or null) and the host keeps reading.
#include "shell/headless_host.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "app/dispatch/json_text.hpp"
#include "json/parse.hpp"
#include "json/raw_members.hpp"
#include "json/write.hpp"
#include "shell/event_loop.hpp"
#include "shell/ipc_router.hpp"

namespace kestrum::shell {
namespace {

// A request line holds the arguments object and a little more.
constexpr std::size_t kMaxLineBytes = app::kMaxRequestBodyBytes + (1u << 20);

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}


class HeadlessHost {
 public:
  explicit HeadlessHost(RunningApplication& running)
      : running_(running), loop_(g_main_loop_new(nullptr, FALSE)) {}

  int run() {
    auto quit = [](gpointer data) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(data));
      return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGINT, quit, loop_);
    g_unix_signal_add(SIGTERM, quit, loop_);
    std::thread(&HeadlessHost::read_input, this).detach();
    g_main_loop_run(loop_);
    return 0;
  }

 private:
  void write_line(const std::string& line) {
    std::lock_guard guard(output_mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  void answer(const std::string& id, const app::CommandAnswer& answer) {
    switch (answer.kind) {
      case app::CommandAnswer::Kind::json:
        write_line("{\"id\":" + id + ",\"ok\":" + answer.body + "}");
        break;
      case app::CommandAnswer::Kind::bytes:
        write_line("{\"id\":" + id + ",\"okBase64\":\"" + base64(answer.body) + "\"}");
        break;
      case app::CommandAnswer::Kind::error:
        write_line("{\"id\":" + id + ",\"error\":" + answer.body + "}");
        break;
    }
  }

  void refuse(const std::string& id, const std::string& text) {
    answer(id, app::CommandAnswer{app::CommandAnswer::Kind::error, app::quote_json(text)});
  }

  // On the event-loop thread. The line is read once, without its value tree; `args` goes to
  // the dispatcher as the text it is in the line, as the served host hands on its body.
  void handle_line(const std::string& line) {
    auto members = json::read_raw_members(line);
    if (!members) {
      refuse("null", "invalid request line: " + members.error().display());
      return;
    }
    if (!*members) {
      refuse("null", "invalid request line: expected an object with id, command and args");
      return;
    }
    // The id and the command are small values of text already checked.
    const json::RawMember* id_member = json::find_raw_member(**members, "id");
    std::string id = "null";
    if (id_member != nullptr) {
      if (auto value = json::parse(id_member->text)) id = json::to_compact_text(*value);
    }
    const json::RawMember* command_member = json::find_raw_member(**members, "command");
    auto command = command_member != nullptr ? json::parse(command_member->text)
                                             : std::expected<json::Value, json::ReadError>(json::Value());
    if (!command || !command->is_string()) {
      refuse(id, "invalid request line: command must be a string");
      return;
    }
    const json::RawMember* args = json::find_raw_member(**members, "args");
    const std::string_view body = args != nullptr ? args->text : std::string_view();
    ++outstanding_;
    route_call(*running_.dispatcher, answer_open_dialog_from_environment, command->as_string(), body,
               [this, id](app::CommandAnswer result) {
                 answer(id, result);
                 post_to_event_loop([this] {
                   --outstanding_;
                   quit_when_done();
                 });
               });
  }

  void quit_when_done() {
    if (input_ended_ && outstanding_ == 0) g_main_loop_quit(loop_);
  }

  // On the reader thread: splits standard input into lines; an overlong line is dropped
  // whole and answered with an error.
  void read_input() {
    std::string line;
    bool overlong = false;
    char chunk[1 << 16];
    for (;;) {
      ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) {
        char c = chunk[i];
        if (c != '\n') {
          if (!overlong) line += c;
          if (line.size() > kMaxLineBytes) {
            overlong = true;
            line.clear();
            line.shrink_to_fit();
          }
          continue;
        }
        submit(std::move(line), overlong);
        line.clear();
        overlong = false;
      }
    }
    if (!line.empty() || overlong) submit(std::move(line), overlong);
    post_to_event_loop([this] {
      input_ended_ = true;
      quit_when_done();
    });
  }

  void submit(std::string line, bool overlong) {
    if (overlong) {
      post_to_event_loop([this] { refuse("null", "invalid request line: longer than 65 MiB"); });
      return;
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    post_to_event_loop([this, line = std::move(line)] { handle_line(line); });
  }

  RunningApplication& running_;
  GMainLoop* loop_;
  std::mutex output_mutex_;
  int outstanding_ = 0;      // event-loop thread only
  bool input_ended_ = false;  // event-loop thread only
};

}  // namespace

int run_headless_host(RunningApplication& running) {
  auto* host = new HeadlessHost(running);  // lives until the process ends
  return host->run();
}

}  // namespace kestrum::shell
