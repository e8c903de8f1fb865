// How the engine's independent jobs are carried out. The engine owns no threads: a caller that
// has some passes a runner that spreads the jobs over them; the default runs them one after
// another on the calling thread.
//
// Usage: run_jobs_in_order(runner, tools.size(), [&](std::size_t i) { results[i] = measure(tools[i]); });
#pragma once

#include <cstddef>
#include <functional>

namespace kestrum::domain {

class JobRunner {
 public:
  virtual ~JobRunner() = default;
  // Calls job(i) once for every i < count, on any threads, and returns when all have
  // returned. `job` does not throw.
  virtual void run(std::size_t count, const std::function<void(std::size_t)>& job) const = 0;
};

// Every job on the calling thread, in index order.
const JobRunner& sequential_jobs();

// Runs the jobs on `runner`; an exception that stops a job is caught on its thread and, once
// every job has finished, the one of the lowest index is rethrown on the caller's, so a
// failing run fails as it would have run one job after another.
void run_jobs_in_order(const JobRunner& runner, std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace kestrum::domain
