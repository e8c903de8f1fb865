// Job runners (see job_runner.hpp).
#include "domain/jobs/job_runner.hpp"

#include <exception>
#include <vector>

namespace kestrum::domain {
namespace {

class SequentialJobs final : public JobRunner {
 public:
  void run(std::size_t count, const std::function<void(std::size_t)>& job) const override {
    for (std::size_t i = 0; i < count; ++i) job(i);
  }
};

}  // namespace

const JobRunner& sequential_jobs() {
  // Initialised once, even with concurrent first calls, and the reference stays valid until static
  // destruction.
  static const SequentialJobs runner;
  return runner;
}

void run_jobs_in_order(const JobRunner& runner, std::size_t count, const std::function<void(std::size_t)>& job) {
  // One slot per index, allocated before the run, lets jobs on different threads record failures
  // without a lock.
  std::vector<std::exception_ptr> failures(count);
  runner.run(count, [&](std::size_t i) {
    try {
      job(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  });
  // If jobs 5 and 2 both failed, job 2's exception is found first.
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace kestrum::domain
