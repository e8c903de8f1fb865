// The dispatcher in process for the command benchmarks: a real AppState with its storage in a
// temp folder of its own, over a camera backend with no camera, so the synthetic source serves
// the frames.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/dispatch/dispatcher.hpp"
#include "camera_backend/fake/fake_backend.hpp"

namespace kestrum::testing {

struct InProcessDispatcher {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kestrum-bench-dispatcher-" + std::to_string(::getpid()));
  std::unique_ptr<app::AppState> state;
  std::unique_ptr<app::CommandRuntime> runtime;
  std::unique_ptr<app::Dispatcher> dispatcher;

  InProcessDispatcher() {
    std::filesystem::remove_all(root);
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
  ~InProcessDispatcher() {
    dispatcher.reset();
    runtime.reset();
    state.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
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
