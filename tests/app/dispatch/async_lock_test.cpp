// The asynchronous command lock: places are taken in call order, the holder hands the lock
// to the next place when it gives it up, and a place given up unserved leaves the queue.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "app/dispatch/async_lock.hpp"

namespace kestrum::app {
namespace {

TEST(AsyncLock, GrantsPlacesInTheOrderTheyWereTaken) {
  AsyncLock lock;
  auto first = lock.reserve();
  auto second = lock.reserve();
  auto third = lock.reserve();
  EXPECT_TRUE(first->granted());
  EXPECT_FALSE(second->granted());

  asio::io_context io;
  std::vector<int> order;
  // The third place asks before the second, yet the second must run first: the order comes from
  // reserve, not from acquire. The handlers are bound to io, so they run only inside poll.
  third->acquire(asio::bind_executor(io, [&] { order.push_back(3); }));
  second->acquire(asio::bind_executor(io, [&] { order.push_back(2); }));
  io.poll();
  EXPECT_TRUE(order.empty());

  first.reset();
  // A context that has run out of work counts as stopped, and poll would return at once without
  // this restart.
  io.restart();
  io.poll();
  EXPECT_EQ(order, (std::vector<int>{2}));
  second.reset();
  io.restart();
  io.poll();
  EXPECT_EQ(order, (std::vector<int>{2, 3}));
  third.reset();
  EXPECT_FALSE(lock.held());
}

TEST(AsyncLock, APlaceGivenUpBeforeItsTurnLeavesTheQueue) {
  AsyncLock lock;
  auto first = lock.reserve();
  auto second = lock.reserve();
  auto third = lock.reserve();
  second.reset();
  asio::io_context io;
  bool third_ran = false;
  third->acquire(asio::bind_executor(io, [&] { third_ran = true; }));
  first.reset();
  io.poll();
  EXPECT_TRUE(third_ran);
  // The third place is still alive and holds the lock.
  EXPECT_TRUE(lock.held());
}

TEST(AsyncLock, TasksOnAPoolRunOneAfterTheOtherInCallOrder) {
  AsyncLock lock;
  asio::thread_pool pool(4);
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::future<void>> done;
  for (int i = 0; i < 8; ++i) {
    // Places are taken on the test's own thread, before each task is spawned, so their order is 0
    // to 7 whichever of the four threads runs first.
    auto ticket = std::shared_ptr<AsyncLockTicket>(lock.reserve());
    done.push_back(asio::co_spawn(
        pool,
        [ticket, i, &mutex, &order]() mutable -> asio::awaitable<void> {
          co_await ticket->acquire(asio::use_awaitable);
          {
            std::lock_guard guard(mutex);
            order.push_back(i);
          }
          // Dropping the ticket hands the lock on, so it comes after the push; the guard's own
          // scope has already released the mutex.
          ticket.reset();
        },
        asio::use_future));
  }
  // get also rethrows whatever a task threw.
  for (auto& f : done) f.get();
  pool.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace kestrum::app
