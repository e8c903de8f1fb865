// The runtime: a work unit runs on the blocking pool and hands its value back; one that
// throws (or is made to fail) answers the runtime's description and the runtime goes on.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/dispatch/command_runtime.hpp"

namespace kestrum::app {
namespace {

template <typename F>
auto run(CommandRuntime& runtime, std::string_view command, F work) {
  using R = std::invoke_result_t<F>;
  std::promise<WorkOutcome<R>> promise;
  auto future = promise.get_future();
  runtime.spawn([&runtime, command, work, &promise]() -> asio::awaitable<void> {
    promise.set_value(co_await runtime.run_blocking(command, work));
  });
  return future.get();
}

TEST(CommandRuntime, AWorkUnitRunsOnTheBlockingPool) {
  CommandRuntime runtime(1, 1);
  auto caller = std::this_thread::get_id();
  auto outcome = run(runtime, "list_cameras", [caller] { return std::this_thread::get_id() != caller; });
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(*outcome);
}

// A task on the task pool hands its unit to a blocking thread and goes on on its own pool; a
// task on the blocking pool runs its unit in place and goes on on the same thread. Either way
// a unit that throws, or is made to fail, answers its description.
TEST(CommandRuntime, AUnitRunsWhereItsTaskDoesOnlyOnTheBlockingPool) {
  struct Case {
    TaskOn on;
    bool in_place;
  };
  for (const Case& c : {Case{TaskOn::task_pool, false}, Case{TaskOn::blocking_pool, true}}) {
    SCOPED_TRACE(c.in_place ? "blocking pool" : "task pool");
    CommandRuntime runtime(1, 1);
    struct Threads {
      std::thread::id started, unit, resumed;
    };
    std::promise<std::pair<WorkOutcome<std::thread::id>, Threads>> promise;
    auto future = promise.get_future();
    runtime.spawn(
        [&]() -> asio::awaitable<void> {
          Threads threads;
          threads.started = std::this_thread::get_id();
          auto unit = runtime.run_blocking("run_auto_measurement", [] { return std::this_thread::get_id(); });
          auto worker = co_await std::move(unit);
          threads.resumed = std::this_thread::get_id();
          if (worker) threads.unit = *worker;
          promise.set_value({worker, threads});
        },
        c.on);
    auto [worker, threads] = future.get();
    ASSERT_TRUE(worker);
    EXPECT_EQ(threads.unit == threads.started, c.in_place);
    EXPECT_EQ(threads.resumed, threads.started);

    for (const bool injected : {false, true}) {
      if (injected) runtime.inject_work_unit_fault("run_auto_measurement");
      std::promise<WorkOutcome<int>> failed;
      auto failure = failed.get_future();
      runtime.spawn(
          [&]() -> asio::awaitable<void> {
            auto unit = runtime.run_blocking("run_auto_measurement", []() -> int { throw std::runtime_error("gone"); });
            failed.set_value(co_await std::move(unit));
          },
          c.on);
      auto outcome = failure.get();
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error().description,
                injected ? "work unit panicked: injected work unit fault" : "work unit panicked: gone");
    }
    runtime.inject_work_unit_fault("");
  }
}

TEST(CommandRuntime, AThrowingWorkUnitAnswersItsDescriptionAndTheRuntimeGoesOn) {
  CommandRuntime runtime(1, 1);
  auto failed = run(runtime, "save_snapshot", []() -> int { throw std::runtime_error("disk gone"); });
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().description.find("disk gone"), std::string::npos);
  auto next = run(runtime, "save_snapshot", [] { return 7; });
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, 7);
}

TEST(CommandRuntime, AnInjectedFaultFailsOnlyTheNamedCommand) {
  CommandRuntime runtime(1, 1);
  runtime.inject_work_unit_fault("list_cameras");
  EXPECT_FALSE(run(runtime, "list_cameras", [] { return 1; }));
  EXPECT_TRUE(run(runtime, "list_camera_formats", [] { return 1; }));
  runtime.inject_work_unit_fault("");
  EXPECT_TRUE(run(runtime, "list_cameras", [] { return 1; }));
}

TEST(CommandRuntime, AnInjectedFaultOfOneStageFailsOnlyThatStage) {
  CommandRuntime runtime(1, 1);
  runtime.inject_work_unit_fault("run_workflow:report");
  EXPECT_FALSE(run(runtime, "run_workflow:report", [] { return 1; }));
  EXPECT_TRUE(run(runtime, "run_workflow:execution", [] { return 1; }));
  EXPECT_TRUE(run(runtime, "run_workflow", [] { return 1; }));
  runtime.inject_work_unit_fault("run_workflow");  // the command's name faults every stage
  EXPECT_FALSE(run(runtime, "run_workflow:execution", [] { return 1; }));
}

// A task that moves the rest of its work onto the blocking pool runs its stages there in place:
// each stage keeps its own fault switch and answers what stopped it, while the work around the
// stages, which is no work unit, answers no fault and gives its exception back to the task.
TEST(CommandRuntime, TheRestOfATaskOnTheBlockingPoolRunsItsStagesInPlace) {
  CommandRuntime runtime(1, 1);
  runtime.inject_work_unit_fault("run_workflow:report");
  struct Seen {
    std::thread::id task, rest, stage;
    bool execution_ran = false;
    std::string report_failure;
    std::optional<int> answered;
    std::string thrown;
  };
  std::promise<Seen> promise;
  auto future = promise.get_future();
  runtime.spawn([&]() -> asio::awaitable<void> {
    Seen seen;
    seen.task = std::this_thread::get_id();
    auto rest = runtime.run_on_blocking_pool([&] {
      seen.rest = std::this_thread::get_id();
      auto execution = [&] {
        seen.stage = std::this_thread::get_id();
        return true;
      };
      auto report = [] { return true; };
      seen.execution_ran = runtime.run_here("run_workflow:execution", execution).value_or(false);
      auto failed = runtime.run_here("run_workflow:report", report);
      if (!failed) seen.report_failure = failed.error().description;
      return 7;
    });
    seen.answered = co_await std::move(rest);
    auto throwing = runtime.run_on_blocking_pool([]() -> int { throw std::runtime_error("outside every stage"); });
    try {
      co_await std::move(throwing);
    } catch (const std::exception& e) {
      seen.thrown = e.what();
    }
    promise.set_value(seen);
  });
  const Seen seen = future.get();
  EXPECT_NE(seen.rest, seen.task);
  EXPECT_EQ(seen.stage, seen.rest);
  EXPECT_TRUE(seen.execution_ran);
  EXPECT_EQ(seen.answered, std::optional<int>(7));
  EXPECT_EQ(seen.report_failure, "work unit panicked: injected work unit fault");
  EXPECT_EQ(seen.thrown, "outside every stage");
}

}  // namespace
}  // namespace kestrum::app
