// A first-come-first-served lock that command tasks wait for without blocking a thread.
// The place in the queue is taken when the call is dispatched (`reserve`), so commands that
// take the lock are served in the order in which they arrived, whatever thread runs them.
//
// Usage:
//   auto ticket = state.command_lock.reserve();          // on the dispatching thread
//   co_await ticket->acquire(asio::use_awaitable);      // inside the task
//   ...                                                  // held until `ticket` is released
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/dispatch/asio.hpp"

namespace kestrum::app {

class AsyncLock;

// One place in the queue of an AsyncLock. Destroying the ticket gives the lock up (or leaves
// the queue, when it was never granted), on every path out of the task.
class AsyncLockTicket {
 public:
  AsyncLockTicket(const AsyncLockTicket&) = delete;
  AsyncLockTicket& operator=(const AsyncLockTicket&) = delete;
  ~AsyncLockTicket();

  // Completes once the lock is held by this ticket; at once when it already is.
  template <typename Token>
  auto acquire(Token&& token) {
    return asio::async_initiate<Token, void()>(
        [this](auto handler) {
          auto executor = asio::get_associated_executor(handler);
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          wait([executor, shared]() mutable {
            // Posted, never run inline: the previous holder may still be unwinding.
            asio::post(executor, [shared]() mutable { std::move(*shared)(); });
          });
        },
        token);
  }

  bool granted() const;

 private:
  friend class AsyncLock;
  explicit AsyncLockTicket(std::shared_ptr<struct AsyncLockCore> core) : core_(std::move(core)) {}
  void wait(std::function<void()> resume);

  std::shared_ptr<struct AsyncLockCore> core_;
  bool granted_ = false;  // guarded by the core's mutex
  std::function<void()> resume_;
};

struct AsyncLockCore {
  std::mutex mutex;
  bool held = false;
  std::deque<AsyncLockTicket*> queue;
};

class AsyncLock {
 public:
  AsyncLock() : core_(std::make_shared<AsyncLockCore>()) {}
  // Takes the next place in the queue; the ticket is granted when every earlier one is gone.
  std::unique_ptr<AsyncLockTicket> reserve();
  // Whether some ticket holds the lock now (for tests and diagnostics).
  bool held() const;

 private:
  std::shared_ptr<AsyncLockCore> core_;
};

}  // namespace kestrum::app
