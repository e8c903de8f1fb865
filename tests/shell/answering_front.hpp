// The front on a front of the tests' own: it answers every request it lets in (those with
// "Host: in") with a body of 'k's from memory, and refuses every other at its head.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "shell/http_front.hpp"

namespace kestrum::testing {

// More than the socket buffers of both ends hold.
constexpr std::size_t kLargeBody = 8u << 20;

// A request the front lets in.
inline const std::string kLetIn = "GET / HTTP/1.1\r\nHost: in\r\n\r\n";

// Started, or none when it could not listen.
std::unique_ptr<shell::HttpFront> start_answering_front(shell::FrontLimits limits, std::size_t body = kLargeBody);

// Reads one answer of such a front with a body of `body` bytes, within a generous bound.
bool read_answer(int fd, std::size_t body);

}  // namespace kestrum::testing
