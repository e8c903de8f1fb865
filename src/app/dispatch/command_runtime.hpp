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
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/dispatch/asio.hpp"
#include "app/dispatch/job_pool.hpp"

namespace kestrum::app {

// A work unit that did not come to an end: what stopped it, which the command's task-failure
// error puts after its fixed prefix.
struct WorkUnitPanic {
  std::string description;
  friend bool operator==(const WorkUnitPanic&, const WorkUnitPanic&) = default;
};

template <typename R>
using WorkOutcome = std::expected<R, WorkUnitPanic>;

// Where a command's task runs. On the task pool, as a rule. On the blocking pool for a task
// that is one work unit and little else (no lock, no waiting, a check before the unit and the
// answer after it): the unit then runs in place on the task's own thread, where it would
// otherwise be handed from a task thread that goes idle at once to a sleeping blocking thread,
// which on a virtual machine is the slowest of the hand-offs.
enum class TaskOn { task_pool, blocking_pool };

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
  void spawn(std::move_only_function<asio::awaitable<void>()> task, TaskOn on = TaskOn::task_pool);

  // Makes every work unit of `command` fail as if it had crashed, or only those of one stage
  // when it is "command:stage"; empty turns it off. A test facility: the program sets it only
  // from KESTRUM_FAULT_WORK_UNIT.
  void inject_work_unit_fault(std::string command);

  // Runs `work` on the blocking pool (`unit` is the command's name, or "command:stage" for a
  // command with one work unit a stage) and resumes the calling task on its own executor with
  // the result, or with the text of the exception that stopped the work unit. A task that
  // runs on the blocking pool itself runs the unit in place (see TaskOn). Not itself a
  // coroutine: `work` moves straight into the initiation, never into a temporary that lives
  // across a suspension (which g++ 12 mishandles).
  template <typename F>
  auto run_blocking(std::string_view unit, F work) {
    using R = std::invoke_result_t<F>;
    return asio::async_initiate<decltype(asio::use_awaitable), void(WorkOutcome<R>)>(
        BlockingInitiation<F>{this, has_fault(unit), std::move(work)}, asio::use_awaitable);
  }

  // Runs `work` on the blocking pool as the rest of a task, for a task whose steps are work
  // units it runs in place (run_here) with little between them, and resumes the task with its
  // result (always present). It is no work unit itself: no fault switch applies to it, and an
  // exception that stops it is thrown again in the task, as if the task had run it.
  template <typename F>
  auto run_on_blocking_pool(F work) {
    using R = std::invoke_result_t<F>;
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, std::optional<R>)>(
        PoolInitiation<F>{this, std::move(work)}, asio::use_awaitable);
  }

  // Runs the work unit `unit` here, on the calling thread of the blocking pool, with the
  // outcome a unit sent to the pool has: its result, or the text of what stopped it (the
  // injected fault included).
  template <typename F>
  WorkOutcome<std::invoke_result_t<F&>> run_here(std::string_view unit, F& work) {
    return guarded(has_fault(unit), work);
  }

 private:
  template <typename F>
  static WorkOutcome<std::invoke_result_t<F&>> guarded(bool fault, F& work) {
    using R = std::invoke_result_t<F&>;
    try {
      if (fault) throw std::runtime_error("injected work unit fault");
      return WorkOutcome<R>(work());
    } catch (const std::exception& e) {
      return std::unexpected(WorkUnitPanic{std::string("work unit panicked: ") + e.what()});
    } catch (...) {
      return std::unexpected(WorkUnitPanic{"work unit panicked"});
    }
  }

  template <typename F>
  struct BlockingInitiation {
    CommandRuntime* runtime;
    bool fault;
    F work;

    template <typename Handler>
    void operator()(Handler handler) {
      using R = std::invoke_result_t<F>;
      auto executor = asio::get_associated_executor(handler);
      auto shared = std::make_shared<Handler>(std::move(handler));
      auto run = [fault = fault, work = std::move(work)]() mutable {
        return std::make_shared<WorkOutcome<R>>(guarded(fault, work));
      };
      if (runtime->blocking_.get_executor().running_in_this_thread()) {
        // A task on the blocking pool: the unit runs here, and the task goes on on this thread
        // once this step of it has returned (a continuation, queued on this thread alone).
        auto outcome = run();
        asio::defer(executor, [shared, outcome]() mutable { std::move(*shared)(std::move(*outcome)); });
        return;
      }
      asio::post(runtime->blocking_, [run = std::move(run), executor, shared]() mutable {
        auto outcome = run();
        asio::dispatch(executor, [shared, outcome]() mutable { std::move (*shared)(std::move(*outcome)); });
      });
    }
  };

  template <typename F>
  struct PoolInitiation {
    CommandRuntime* runtime;
    F work;

    template <typename Handler>
    void operator()(Handler handler) {
      using R = std::invoke_result_t<F>;
      auto executor = asio::get_associated_executor(handler);
      auto shared = std::make_shared<Handler>(std::move(handler));
      asio::post(runtime->blocking_, [work = std::move(work), executor, shared]() mutable {
        auto result = std::make_shared<std::optional<R>>();
        std::exception_ptr failure;
        try {
          result->emplace(work());
        } catch (...) {
          failure = std::current_exception();
        }
        asio::dispatch(executor, [shared, failure, result]() mutable { std::move(*shared)(failure, std::move(*result)); });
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
