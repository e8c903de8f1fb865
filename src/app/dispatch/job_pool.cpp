// The engine's job pool (see job_pool.hpp).
#include "app/dispatch/job_pool.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

namespace kestrum::app {
namespace {

// One call of run(): jobs are claimed by index; the batch outlives the call, since a helper
// may reach it only after the caller has done every job and left.
struct Batch {
  std::size_t count;
  const std::function<void(std::size_t)>* job;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t done = 0;

  // Runs jobs until none is left unclaimed.
  void work() {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      (*job)(i);
      std::lock_guard lock(mutex);
      if (++done == count) finished.notify_all();
    }
  }
};

}  // namespace

JobPool::JobPool(std::size_t threads) {
  const std::size_t helpers = threads > 1 ? threads - 1 : 0;
  helpers_.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) helpers_.emplace_back([this] { serve(); });
}

JobPool::~JobPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& helper : helpers_) helper.join();
}

std::size_t JobPool::default_size() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

void JobPool::serve() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

void JobPool::run(std::size_t count, const std::function<void(std::size_t)>& job) const {
  if (count == 0) return;
  if (count == 1 || helpers_.empty()) {
    for (std::size_t i = 0; i < count; ++i) job(i);
    return;
  }
  auto batch = std::make_shared<Batch>();
  batch->count = count;
  batch->job = &job;
  const std::size_t helpers = std::min(helpers_.size(), count - 1);
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < helpers; ++i) queue_.emplace_back([batch] { batch->work(); });
  }
  wake_.notify_all();
  batch->work();
  std::unique_lock lock(batch->mutex);
  batch->finished.wait(lock, [&] { return batch->done == count; });
}

}  // namespace kestrum::app
