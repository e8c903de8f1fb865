// A small pool of threads for the engine's independent jobs (the tools of one measurement
// run). The thread that calls run() works through the jobs too, and waits only for jobs that a
// pool thread has already started: a work unit on the blocking pool never waits for a pool
// thread that is busy elsewhere, so it cannot starve.
//
// Usage: JobPool pool(JobPool::default_size());  run_enabled_auto_tools(rgb, w, h, request, pool);
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "domain/jobs/job_runner.hpp"

namespace kestrum::app {

class JobPool final : public domain::JobRunner {
 public:
  // `threads` counts the calling thread: a pool of 1 runs every job on the caller.
  explicit JobPool(std::size_t threads);
  ~JobPool() override;
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  // The hardware's threads, at least 1 and at most 8 (a run has few tools).
  static std::size_t default_size();
  // The threads that work on one run, the caller's included.
  std::size_t size() const { return helpers_.size() + 1; }

  void run(std::size_t count, const std::function<void(std::size_t)>& job) const override;

 private:
  void serve();

  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  mutable std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace kestrum::app
