// Commands run in process through the dispatcher, as a host would call them: an AppState on
// the synthetic source over a temporary folder, a small runtime, and a call that waits for
// the answer (bounded, so a test never hangs). A test may change the state before start().
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "app/dispatch/dispatcher.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "json/parse.hpp"
#include "platform/durable_test_support.hpp"

namespace kestrum::app::testing {

class InProcessCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    auto state = AppState::create({root() / "projects", root() / "recipes", root() / "references",
                                   root() / "Batches", root() / "WorkflowRuns"},
                                  std::make_shared<camera_backend::FakeBackend>(
                                      std::make_shared<camera_backend::FakeScript>()));
    ASSERT_TRUE(state) << state.error().message;
    state_ = std::move(*state);
  }
  void TearDown() override {
    dispatcher_.reset();
    runtime_.reset();
  }
  void start(ApplicationHandle handle = {}) {
    handle_ = std::move(handle);
    runtime_ = std::make_unique<CommandRuntime>(2, 2);
    dispatcher_ = std::make_unique<Dispatcher>(*state_, *runtime_, handle_);
  }
  std::filesystem::path root() const { return temp_.path(); }

  CommandAnswer call(std::string_view name, std::string_view body) {
    auto promise = std::make_shared<std::promise<CommandAnswer>>();
    auto future = promise->get_future();
    EXPECT_TRUE(dispatcher_->invoke_handler(name, body, [promise](CommandAnswer a) { promise->set_value(std::move(a)); }));
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {CommandAnswer::Kind::error, "<no answer>"};
    return future.get();
  }
  json::Value ok(std::string_view name, std::string_view body) {
    CommandAnswer answer = call(name, body);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << name << ": " << answer.body;
    return json::parse(answer.body).value_or(json::Value());
  }

  platform::testing::TempDir temp_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<CommandRuntime> runtime_;
  ApplicationHandle handle_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace kestrum::app::testing
