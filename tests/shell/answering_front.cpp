/*
 * Gives tests a front that answers from memory and a reader that knows the answer by its fill, so
 * both have to build the body from the same byte, 'k'.
 */
#include "answering_front.hpp"

#include <poll.h>

#include <optional>

#include "http_client.hpp"

namespace kestrum::testing {

std::unique_ptr<shell::HttpFront> start_answering_front(shell::FrontLimits limits, std::size_t body) {
  auto text = std::make_shared<const std::string>(body, 'k');
  auto front = shell::HttpFront::listen(
      0, limits,
      [text](shell::ServedRequest) {
        shell::Exchange exchange;
        exchange.answer.result(shell::http::status::ok);
        exchange.answer.body() = *text;
        return exchange;
      },
      [](const shell::ServedRequest& head, bool) -> std::optional<shell::Refusal> {
        if (head[shell::http::field::host] == "in") return std::nullopt;
        return shell::Refusal{403, "Forbidden: unexpected Host header."};
      },
      "\"too large\"");
  if (!front) return nullptr;
  (*front)->start();
  return std::move(*front);
}

bool read_answer(int fd, std::size_t body) {
  const std::string whole(body, 'k');
  std::string answer;
  // An empty `whole` is found at once, so a `body` of 0 reads nothing and returns false.
  while (answer.find(whole) == std::string::npos) {
    // The limit of 10000 applies to each wait for more bytes, not to the whole answer.
    if (poll_one(fd, POLLIN, 10000) != 1) return false;
    char chunk[512];
    const ssize_t got = receive_some(fd, chunk, sizeof chunk);
    if (got <= 0) return false;
    answer.append(chunk, static_cast<std::size_t>(got));
  }
  return answer.starts_with("HTTP/1.1 200 OK\r\n");
}

}  // namespace kestrum::testing
