// AppState: the one application state of the process, built once at start-up and borrowed
// by every command for the life of the process. `AppState::create` runs the start-up steps in
// their fixed order (state.cpp): the five storage roots created durably, then the parts. A
// step whose failure stops the start answers its error and nothing after it runs; a step
// whose failure is an outcome keeps it in the state and the start goes on.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <mutex>

#include "app/dispatch/async_lock.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "app/frame_source/preview_source.hpp"
#include "application/references/reference_store.hpp"
#include "application/workflow_operations/run_folder_index.hpp"
#include "domain/jobs/job_runner.hpp"
#include "model/command_error.hpp"
#include "platform/clock.hpp"
#include "platform/durable_ports.hpp"

// Held through shared pointers only: the commands that use a library or the Batch workspace
// include its header, and the many that do not are spared the recipe and Batch records behind.
namespace kestrum::application {
struct ProjectLibrary;
class FileProjectStore;
struct RecipeLibrary;
class FileRecipeStore;
struct LockedBatchWorkspace;
}  // namespace kestrum::application

namespace kestrum::app {

// The ports start-up and the commands work through: the file system and UUIDs of the durable
// operations, and the clock. They outlive the AppState.
struct AppPorts {
  platform::DurablePorts durable;
  const platform::Clock& clock;
};

// The POSIX file system, the kernel's random UUIDs and the system clock.
AppPorts default_app_ports();

struct StorageRoots {
  std::filesystem::path projects;
  std::filesystem::path recipes;
  std::filesystem::path references;
  std::filesystem::path batches;
  std::filesystem::path workflow;
  // The user's Pictures folder that the Batches and WorkflowRuns roots lie in, as resolved
  // once at start-up.
  std::filesystem::path pictures;
};

class AppState {
 public:
  // `camera_backend` is the backend of the process (V4L2, or the fake of the tests). A
  // synthetic frame that cannot be encoded fails it with "synthetic preview frames must be
  // encodable" and the encoder's error (a fatal start-up error). `jobs` spreads the reading
  // of the Batches over threads (the runtime's engine jobs in the program); the outcome is
  // the same with any runner.
  static std::expected<std::unique_ptr<AppState>, model::CommandError> create(
      StorageRoots roots, std::shared_ptr<camera_backend::CameraBackend> camera_backend,
      AppPorts ports = default_app_ports(), const domain::JobRunner& jobs = domain::sequential_jobs());

  AppPorts ports;

  // Storage roots that commands answer or use directly.
  std::filesystem::path projects_root;
  std::filesystem::path recipes_root;
  std::filesystem::path workflow_root;
  // Resolved once: a change of the user's folders while the program runs must not split a
  // Batch, a run or an export between two Pictures folders. The shell's Pictures lookup
  // answers this one.
  std::filesystem::path pictures_dir;

  // Command layer: the asynchronous single-holder lock of the camera source and control
  // commands, the workflow commands and the Batch commands.
  AsyncLock command_lock;

  // The frame source of the process: camera service, camera command lock, preview state,
  // synthetic frames and their pull counter, the preview-running flag, the pending camera
  // control counter and the preview evidence store.
  std::unique_ptr<PreviewSource> preview;

  // The frozen frames of calibrations and manual measurements, for the report exports.
  std::shared_ptr<RecentManualMeasurements> recent_manual_measurements =
      std::make_shared<RecentManualMeasurements>();
  // The latest reference inspection results with both frames, for the report exports.
  std::shared_ptr<RecentInspectionResults> recent_inspection_results = std::make_shared<RecentInspectionResults>();

  // The recipe and project libraries, one store each for the process, each reached through its
  // interface (list, load, save) and directly (import; a recipe's folder). The recipe library
  // carries the version text written into every saved recipe. No operation holds two store
  // locks; a recipe save takes its store's lock inside the preview state lock.
  std::shared_ptr<application::ProjectLibrary> project_library;
  std::shared_ptr<application::FileProjectStore> project_files;
  std::shared_ptr<application::RecipeLibrary> recipe_library;
  std::shared_ptr<application::FileRecipeStore> recipe_files;

  // The reference store over the references root (one for the process). Its lock is taken
  // after the preview state lock, never before.
  std::shared_ptr<application::ReferenceStore> reference_library;

  // Batches and workflows.
  std::shared_ptr<application::LockedBatchWorkspace> batch_workspace;
  std::shared_ptr<std::mutex> workflow_lock = std::make_shared<std::mutex>();
  // The WorkflowRuns root's run folders by operation, learnt from the disk at start-up.
  std::shared_ptr<application::RunFolderIndex> run_folders = std::make_shared<application::RunFolderIndex>();
  // The folders of the WorkflowRuns root this process has made durable, so that a run flushes
  // each of its folders once, not at every file it commits there.
  std::shared_ptr<platform::DurableDirectories> workflow_durable_folders =
      std::make_shared<platform::DurableDirectories>();
  // The backup names of the WorkflowRuns root, so that a recovery of the commit journal, which
  // is missing between runs, does not list the root with all its run folders.
  std::shared_ptr<platform::WatchedBackupNames> workflow_backup_names;
  std::mutex workflow_recovery_outcome_mutex;
  std::optional<model::CommandError> workflow_recovery_outcome;

 private:
  explicit AppState(AppPorts app_ports) : ports(app_ports) {}
};

}  // namespace kestrum::app
