// The front's write deadline, on a front of the test's own with a short one: an answer's write
// ends when the peer takes no byte of it for that long, never because the whole answer takes a
// reader that keeps reading longer.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

#include "http_client.hpp"
#include "shell/http_front.hpp"

namespace kestrum::shell {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kStall = 500ms;
// More than the socket buffers of both ends hold.
constexpr std::size_t kBody = 8u << 20;

// A front that answers every request with kBody bytes from memory.
std::uint16_t start_front() {
  FrontLimits limits;
  limits.write_stall = kStall;
  auto body = std::make_shared<const std::string>(kBody, 'k');
  auto front = HttpFront::listen(
      0, limits,
      [body](ServedRequest) {
        Exchange exchange;
        exchange.answer.result(http::status::ok);
        exchange.answer.body() = *body;
        return exchange;
      },
      {}, "\"too large\"");
  if (!front) return 0;
  (*front)->start();
  // Runs until the tests end, as the program's runs until it ends.
  static std::vector<std::unique_ptr<HttpFront>> fronts;
  fronts.push_back(std::move(*front));
  return fronts.back()->port();
}

// A connection whose receive window is small, so that the server's writes wait for its reads.
int connect_narrow(std::uint16_t port) {
  const int fd = testing::connect_loopback(port);
  int size = 16 << 10;
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

// Reads until the server closes, `pause` after every read of at most `piece` bytes; answers the
// bytes read.
std::size_t read_slowly(int fd, std::size_t piece, std::chrono::milliseconds pause) {
  std::string chunk(piece, '\0');
  std::size_t total = 0;
  for (;;) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 20000) <= 0) return total;
    const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (got <= 0) return total;
    total += static_cast<std::size_t>(got);
    std::this_thread::sleep_for(pause);
  }
}

TEST(HttpFront, AnAnswersWriteEndsWhenThePeerStopsTakingItNotWhenItIsLong) {
  const std::uint16_t port = start_front();
  ASSERT_NE(port, 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";

  const int slow = connect_narrow(port);
  ASSERT_GE(slow, 0);
  ASSERT_TRUE(testing::send_all(slow, request));
  const auto began = Clock::now();
  const std::size_t read = read_slowly(slow, 64u << 10, 10ms);
  const auto took = Clock::now() - began;
  ::close(slow);
  EXPECT_GT(read, kBody);
  EXPECT_LT(read, kBody + 1024);
  // Else the reader was not slow enough to tell a deadline of progress from one of the whole.
  EXPECT_GT(took, 3 * kStall);

  const int stopped = connect_narrow(port);
  ASSERT_GE(stopped, 0);
  ASSERT_TRUE(testing::send_all(stopped, request));
  std::this_thread::sleep_for(4 * kStall);
  EXPECT_LT(read_slowly(stopped, 1u << 20, 0ms), kBody) << "a peer that took nothing kept its answer";
  ::close(stopped);
  std::printf("%zu bytes taken in %.1f s by a reader that kept reading, against a stall of %.1f s\n", read,
              std::chrono::duration<double>(took).count(), std::chrono::duration<double>(kStall).count());
}

}  // namespace
}  // namespace kestrum::shell
