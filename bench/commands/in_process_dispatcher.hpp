// The dispatcher in process for the command benchmarks: a real AppState in its own temp HOME
// over a camera backend with no camera, so the synthetic source serves the frames.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/dispatch/dispatcher.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "host_process.hpp"

namespace kestrum::testing {

struct InProcessDispatcher {
  TempHome home;
  std::unique_ptr<app::AppState> state;
  std::unique_ptr<app::CommandRuntime> runtime;
  std::unique_ptr<app::Dispatcher> dispatcher;

  InProcessDispatcher() {
    auto root = home.path();
    auto created = app::AppState::create({root / "projects", root / "recipes", root / "references",
                                          root / "Batches", root / "WorkflowRuns"},
                                         std::make_shared<camera_backend::FakeBackend>(
                                             std::make_shared<camera_backend::FakeScript>()));
    if (!created) {
      std::fprintf(stderr, "the application state was not built: %s\n",
                   created.error().message.c_str());
      std::exit(1);
    }
    state = std::move(*created);
    runtime = std::make_unique<app::CommandRuntime>(2, 2);
    dispatcher = std::make_unique<app::Dispatcher>(*state, *runtime, app::ApplicationHandle{});
  }
  // A quick command answers before the dispatcher returns.
  std::string call_quick(std::string_view command, std::string_view args) {
    std::string body;
    dispatcher->invoke_handler(command, args,
                               [&body](app::CommandAnswer a) { body = std::move(a.body); });
    return body;
  }
  static InProcessDispatcher& get() {
    static InProcessDispatcher instance;
    return instance;
  }
};

}  // namespace kestrum::testing
