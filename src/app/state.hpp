// AppState: the one application state of the process, built once at start-up and borrowed
// by every command for the life of the process. `AppState::create` creates the five storage
// roots durably (the first failure is answered and stops it) and builds the parts.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <mutex>

#include "app/async_lock.hpp"
#include "app/batch_workspace.hpp"
#include "model/command_error.hpp"

namespace kestrum::app {

struct StorageRoots {
  std::filesystem::path projects;
  std::filesystem::path recipes;
  std::filesystem::path references;
  std::filesystem::path batches;
  std::filesystem::path workflow;
};

class AppState {
 public:
  static std::expected<std::unique_ptr<AppState>, model::CommandError> create(StorageRoots roots);

  // Storage roots that commands answer or use directly.
  std::filesystem::path projects_root;
  std::filesystem::path recipes_root;
  std::filesystem::path workflow_root;

  // Command layer: the asynchronous single-holder lock of the camera source and control
  // commands, the workflow commands and the Batch commands.
  AsyncLock command_lock;

  // Preview flags.
  std::atomic<bool> preview_running{true};
  std::atomic<std::uint32_t> pending_camera_controls{0};

  // Batches and workflows.
  std::shared_ptr<LockedBatchWorkspace> batch_workspace;
  std::shared_ptr<std::mutex> workflow_lock = std::make_shared<std::mutex>();
  std::mutex workflow_recovery_outcome_mutex;
  std::optional<model::CommandError> workflow_recovery_outcome;

 private:
  AppState() = default;
};

}  // namespace kestrum::app
