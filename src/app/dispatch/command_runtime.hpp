// The asynchronous runtime of the task commands: a pool of task threads that run command
// coroutines, and a second pool of blocking worker threads for file, camera and image work.
// A work unit that throws does not end the process: its caller gets the failure's text. A
// third, small pool takes the engine's independent jobs (the tools of one run) from work units.
//
// Usage (inside a task coroutine):
//   auto outcome = co_await runtime.run_blocking("list_cameras", [service] { return ...; });
//   if (!outcome) -> task-failure error with outcome.error() as the runtime's description
#pragma once

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include <asio.hpp>

#include "app/dispatch/job_pool.hpp"

namespace kestrum::app {

template <typename R>
using WorkOutcome = std::expected<R, std::string>;

// Where the calling task goes on once its work unit has ended. Back on the task pool by
// default. On the worker that ran the unit for a tail that is itself the worker's kind of work
// (the generation check and the answer's encoding) and ends the call: that saves a thread
// hand-off, which costs as much as the tail. Never for a tail that takes the command lock or
// waits for anything.
enum class ResumeOn { task_pool, worker };

class CommandRuntime {
 public:
  CommandRuntime(std::size_t task_threads, std::size_t blocking_threads);
  ~CommandRuntime();
  CommandRuntime(const CommandRuntime&) = delete;
  CommandRuntime& operator=(const CommandRuntime&) = delete;

  asio::thread_pool& tasks() { return tasks_; }
  asio::thread_pool& blocking() { return blocking_; }
  // The work unit that runs on it joins in: see job_pool.hpp.
  const domain::JobRunner& engine_jobs() const { return engine_jobs_; }

  // Starts a command task; an exception that escapes it is swallowed (the task has answered
  // or will never answer; the runtime goes on either way).
  void spawn(std::move_only_function<asio::awaitable<void>()> task);

  // Makes every work unit of `command` fail as if it had crashed, or only those of one stage
  // when it is "command:stage"; empty turns it off. A test facility: the program sets it only
  // from KESTRUM_FAULT_WORK_UNIT.
  void inject_work_unit_fault(std::string command);

  // Runs `work` on the blocking pool (`unit` is the command's name, or "command:stage" for a
  // command with one work unit a stage) and resumes the calling task on its own executor with
  // the result, or with the text of the exception that stopped the work unit. Not itself a
  // coroutine: `work` moves straight into the initiation, never into a temporary that lives
  // across a suspension (which g++ 12 mishandles).
  template <typename F>
  auto run_blocking(std::string_view unit, F work, ResumeOn resume = ResumeOn::task_pool) {
    using R = std::invoke_result_t<F>;
    return asio::async_initiate<decltype(asio::use_awaitable), void(WorkOutcome<R>)>(
        BlockingInitiation<F>{this, has_fault(unit), resume, std::move(work)}, asio::use_awaitable);
  }

 private:
  template <typename F>
  struct BlockingInitiation {
    CommandRuntime* runtime;
    bool fault;
    ResumeOn resume;
    F work;

    template <typename Handler>
    void operator()(Handler handler) {
      using R = std::invoke_result_t<F>;
      auto executor = asio::get_associated_executor(handler);
      auto shared = std::make_shared<Handler>(std::move(handler));
      asio::post(runtime->blocking_, [fault = fault, resume = resume, work = std::move(work), executor,
                                      shared]() mutable {
        auto outcome = std::make_shared<WorkOutcome<R>>(std::unexpected(std::string()));
        try {
          if (fault) throw std::runtime_error("injected work unit fault");
          *outcome = WorkOutcome<R>(work());
        } catch (const std::exception& e) {
          *outcome = std::unexpected(std::string("work unit panicked: ") + e.what());
        } catch (...) {
          *outcome = std::unexpected(std::string("work unit panicked"));
        }
        if (resume == ResumeOn::worker) {
          std::move(*shared)(std::move(*outcome));
          return;
        }
        asio::dispatch(executor, [shared, outcome]() mutable { std::move (*shared)(std::move(*outcome)); });
      });
    }
  };

  bool has_fault(std::string_view unit) const;

  // Declared first, so that it outlives the pools whose work units use it.
  JobPool engine_jobs_{JobPool::default_size()};
  asio::thread_pool tasks_;
  asio::thread_pool blocking_;
  mutable std::mutex fault_mutex_;
  std::string fault_command_;
};

}  // namespace kestrum::app
