// The engine's job pool: every job once, the caller working too, failures rethrown in order,
// and a caller never held up by pool threads that are busy elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/dispatch/job_pool.hpp"

namespace kestrum::app {
namespace {

TEST(JobPool, RunsEveryJobOnceForEveryCountAndSize) {
  for (const std::size_t threads : {0u, 1u, 2u, 5u}) {
    JobPool pool(threads);
    EXPECT_EQ(pool.size(), threads > 1 ? threads : 1);
    for (const std::size_t count : {0u, 1u, 2u, 7u, 64u}) {
      std::vector<std::atomic<int>> calls(count);
      pool.run(count, [&](std::size_t i) { calls[i].fetch_add(1); });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << threads << " threads, job " << i << " of " << count;
    }
  }
}

TEST(JobPool, DefaultSizeIsAtLeastOneAndAtMostTheHardwareThreads) {
  const std::size_t size = JobPool::default_size();
  EXPECT_GE(size, 1u);
  if (std::thread::hardware_concurrency() > 0) EXPECT_LE(size, std::thread::hardware_concurrency());
}

// Several jobs fail, the later ones sooner in time: on every runner the caller sees the
// failure of the lowest index, and only after every job has finished.
TEST(JobPool, TheFirstFailureInOrderIsRethrownOnTheCaller) {
  const JobPool one(1), four(4);
  const std::pair<const char*, const domain::JobRunner*> runners[] = {
      {"sequential", &domain::sequential_jobs()}, {"pool of one", &one}, {"pool of four", &four}};
  for (const auto& [name, runner] : runners) {
    std::atomic<int> finished{0};
    std::string caught;
    try {
      domain::run_jobs_in_order(*runner, 40, [&](std::size_t i) {
        if (i == 9) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished.fetch_add(1);
        if (i == 9 || i == 17 || i == 31) throw std::runtime_error("job " + std::to_string(i));
      });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    EXPECT_EQ(caught, "job 9") << name;
    EXPECT_EQ(finished.load(), 40) << name;
  }
}

// Two runs at once on a pool with one helper thread: the first holds both the helper and its
// own caller until it is released; the second still finishes all its jobs on its own caller.
TEST(JobPool, ACallerFinishesItsJobsWhileThePoolIsBusy) {
  JobPool pool(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> holding{0};
  std::thread first([&] {
    pool.run(2, [&](std::size_t) {
      holding.fetch_add(1);
      released.wait();
    });
  });
  while (holding.load() < 2) std::this_thread::yield();
  std::vector<int> done(5, 0);
  pool.run(done.size(), [&](std::size_t i) { done[i] = 1; });
  EXPECT_EQ(done, std::vector<int>(5, 1));
  release.set_value();
  first.join();
}

TEST(SequentialJobs, RunInIndexOrderOnTheCaller) {
  std::vector<std::size_t> order;
  const auto caller = std::this_thread::get_id();
  domain::sequential_jobs().run(4, [&](std::size_t i) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    order.push_back(i);
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace kestrum::app
