// The whole command layer in process for the command benchmarks: an AppState in its own temp
// HOME over the folder camera, the dispatcher, the camera started at 1280 × 720 YUYV and its
// first frame waited for, so that the first timed call does not pay for the start.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/dispatch/dispatcher.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "camera_backend/fake/folder_backend.hpp"
#include "host_process.hpp"
#include "json/parse.hpp"

namespace kestrum::testing {

inline std::string start_camera_args(const std::string& camera_id) {
  return R"({"request":{"cameraId":")" + camera_id + R"(","width":1280,"height":720,"fps":30,"sourceFormat":"YUYV"}})";
}

struct InProcessHost {
  TempHome home;
  std::unique_ptr<app::AppState> state;
  std::unique_ptr<app::CommandRuntime> runtime;
  std::unique_ptr<app::Dispatcher> dispatcher;

  // write_frames fills a folder under the given root and returns it.
  explicit InProcessHost(const std::function<std::filesystem::path(const std::filesystem::path&)>& write_frames) {
    const auto root = home.path();
    auto backend = camera_backend::make_folder_backend(write_frames(root));
    if (!backend) {
      std::fprintf(stderr, "folder camera: %s\n", backend.error().message.c_str());
      std::exit(1);
    }
    auto created = app::AppState::create(
        {root / "projects", root / "recipes", root / "references", root / "Batches", root / "WorkflowRuns"},
        std::move(*backend));
    state = std::move(*created);
    runtime = std::make_unique<app::CommandRuntime>(2, 2);
    dispatcher = std::make_unique<app::Dispatcher>(*state, *runtime, app::ApplicationHandle{});
    auto cameras = json::parse(call("list_cameras", "{}"));
    const std::string id = cameras->as_array().at(0).as_object().find("id")->as_string();
    call("start_camera", start_camera_args(id));
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (app::capture_frame_evidence(*state->preview, "benchmarking")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, "the folder camera gave no frame\n");
    std::exit(1);
  }
  InProcessHost(const InProcessHost&) = delete;
  InProcessHost& operator=(const InProcessHost&) = delete;

  std::string call(std::string_view command, const std::string& args) {
    std::promise<std::string> answered;
    auto future = answered.get_future();
    dispatcher->invoke_handler(command, args, [&answered](app::CommandAnswer a) { answered.set_value(std::move(a.body)); });
    return future.get();
  }
};

}  // namespace kestrum::testing
