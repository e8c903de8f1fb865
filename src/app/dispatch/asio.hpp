// Boost.Asio under the short name the task runtime, the locks and the served host's front use.
#pragma once

// Boost 1.74's awaitable.hpp calls std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio.hpp>

namespace kestrum {
namespace asio = boost::asio;
}  // namespace kestrum
