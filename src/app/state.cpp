// Building the AppState: the start-up steps as one ordered table, each with what its failure
// does and the operation of the library that carries it out; then the parts take their
// initial values. The libraries need nothing at start-up: a folder left by an interrupted save
// is repaired when a lookup or a listing first touches it; likewise references: an interrupted
// capture leaves a folder no id names again, and an interrupted portable copy is repaired by
// the next load of its document. The Batches are read on the job runner the start is given.
#include "app/state.hpp"

#include <algorithm>
#include <future>
#include <string_view>

#include "app/state_workflow_operations.hpp"
#include "application/references/file_reference_store.hpp"
#include "application/library/file_project_store.hpp"
#include "application/library/file_recipe_store.hpp"
#include "base/package_record.hpp"
#include "platform/durable_directory.hpp"

namespace kestrum::app {
namespace {

enum class StartupFailure {
  stops_start,        // answered by `create`; the program ends with status 101
  stored_as_outcome,  // kept in the state under `outcome`; the start goes on
};

// What the steps build, handed from one to the next.
struct StartupBuild {
  const StorageRoots& roots;
  AppPorts ports;
  std::shared_ptr<camera_backend::CameraBackend> camera_backend;
  std::shared_ptr<application::CameraService> camera;
  SyntheticFrames synthetic_frames;
  std::shared_ptr<application::LockedBatchWorkspace> batch_workspace;
  std::shared_ptr<application::FileProjectStore> project_store;
  std::shared_ptr<application::FileRecipeStore> recipe_store;
  std::shared_ptr<application::ReferenceStore> reference_store;
  std::shared_ptr<application::RunFolderIndex> run_folders = std::make_shared<application::RunFolderIndex>();
  std::shared_ptr<platform::WatchedBackupNames> workflow_backup_names;
  // Work whose outcome no step between its start and its use changes, done beside the steps:
  // the synthetic frames from the start, the run folder index once its root is there. The
  // futures come last, so a start stopped early waits for them before the rest goes.
  const domain::JobRunner& jobs;
  std::future<std::expected<SyntheticFrames, camera_backend::CodecError>> frames_rendered;
  std::future<void> run_folders_learnt;
};

struct StartupStep {
  std::string_view name;
  StartupFailure on_failure;
  std::expected<void, model::CommandError> (*run)(StartupBuild&);
  std::optional<model::CommandError> AppState::*outcome = nullptr;
};

std::expected<void, model::CommandError> create_root(StartupBuild& build, const std::filesystem::path& root,
                                                     std::string_view kind) {
  return platform::create_directory_durably(build.ports.durable.file_system, root, kind);
}

// Never fails: what the recovery cannot repair is stored in the workspace and answered by the
// first Batch operation.
std::expected<void, model::CommandError> recover_batch_initialization(StartupBuild& build) {
  build.batch_workspace = std::make_shared<application::LockedBatchWorkspace>(
      application::recover_batch_initialization(build.ports.durable, build.roots.batches, build.jobs));
  return {};
}

// Only lists WorkflowRuns and looks at its entries, so it runs while the Batches recover.
std::expected<void, model::CommandError> learn_run_folders(StartupBuild& build) {
  // A port that takes calls from one thread only (the fault-injecting one behind the crash
  // switches) learns the index in its turn, so the Nth file call lands on the same step.
  const auto launch = build.ports.durable.file_system.serves_concurrent_calls() ? std::launch::async | std::launch::deferred
                                                                               : std::launch::deferred;
  build.run_folders_learnt = std::async(launch, [&build] {
    build.run_folders->learn(build.ports.durable.file_system, build.roots.workflow);
  });
  return {};
}

// A commit cut off by a crash is finished before any command can see its half; a journal
// that cannot be replayed stays for the guard of the first workflow or Batch command. The
// run folder index is learnt first, so the replay and every later lookup find it ready.
std::expected<void, model::CommandError> recover_workflow_journal(StartupBuild& build) {
  build.run_folders_learnt.get();
  platform::DurablePorts ports = build.ports.durable;
  ports.backup_names = build.workflow_backup_names.get();
  const application::WorkflowRuns runs{build.roots.workflow, ports, build.ports.clock, build.run_folders.get()};
  if (auto failure = recover_workflow_commit_journal_at_start(runs, build.batch_workspace->workspace)) {
    return std::unexpected(std::move(*failure));
  }
  return {};
}

std::expected<void, model::CommandError> create_camera_service(StartupBuild& build) {
  build.camera = std::make_shared<application::CameraService>(std::move(build.camera_backend),
                                                              application::CameraTimeouts{}, build.ports.clock);
  return {};
}

application::LibraryFiles library_files(const StartupBuild& build, const std::filesystem::path& root) {
  return application::LibraryFiles{build.ports.durable, root, build.roots.references};
}

std::expected<void, model::CommandError> create_project_store(StartupBuild& build) {
  build.project_store = std::make_shared<application::FileProjectStore>(library_files(build, build.roots.projects));
  return {};
}

std::expected<void, model::CommandError> create_recipe_store(StartupBuild& build) {
  build.recipe_store = std::make_shared<application::FileRecipeStore>(library_files(build, build.roots.recipes));
  return {};
}

std::expected<void, model::CommandError> create_reference_store(StartupBuild& build) {
  build.reference_store =
      std::make_shared<application::FileReferenceStore>(build.roots.references, build.ports.durable, build.ports.clock);
  return {};
}

std::expected<void, model::CommandError> render_synthetic_frames(StartupBuild& build) {
  auto frames = build.frames_rendered.get();
  if (!frames) return std::unexpected(synthetic_frames_failure(frames.error()));
  build.synthetic_frames = std::move(*frames);
  return {};
}

using enum StartupFailure;

constexpr StartupStep kStartupSteps[] = {
    {"projects_root", stops_start, [](StartupBuild& b) { return create_root(b, b.roots.projects, "projects_root"); }},
    {"recipes_root", stops_start, [](StartupBuild& b) { return create_root(b, b.roots.recipes, "recipes_root"); }},
    {"references_root", stops_start,
     [](StartupBuild& b) { return create_root(b, b.roots.references, "references_root"); }},
    {"batches_root", stops_start, [](StartupBuild& b) { return create_root(b, b.roots.batches, "batches_root"); }},
    {"workflow_root", stops_start, [](StartupBuild& b) { return create_root(b, b.roots.workflow, "workflow_root"); }},
    {"run_folder_index", stops_start, learn_run_folders},
    {"batch_recovery", stops_start, recover_batch_initialization},
    {"workflow_journal", stored_as_outcome, recover_workflow_journal, &AppState::workflow_recovery_outcome},
    {"camera", stops_start, create_camera_service},
    {"project_store", stops_start, create_project_store},
    {"recipe_store", stops_start, create_recipe_store},
    {"reference_store", stops_start, create_reference_store},
    {"synthetic_frames", stops_start, render_synthetic_frames},
};

static_assert(std::ranges::all_of(kStartupSteps,
                                  [](const StartupStep& step) {
                                    return step.on_failure == stops_start || step.outcome != nullptr;
                                  }),
              "a step whose failure is an outcome names the field that keeps it");

}  // namespace

AppPorts default_app_ports() { return AppPorts{platform::default_durable_ports(), platform::system_clock()}; }

std::expected<std::unique_ptr<AppState>, model::CommandError> AppState::create(
    StorageRoots roots, std::shared_ptr<camera_backend::CameraBackend> camera_backend, AppPorts ports,
    const domain::JobRunner& jobs) {
  std::unique_ptr<AppState> state(new AppState(ports));
  // The Batches are read ahead on the jobs only where the port takes calls from several threads.
  const domain::JobRunner& file_jobs =
      ports.durable.file_system.serves_concurrent_calls() ? jobs : domain::sequential_jobs();
  StartupBuild build{roots, ports, std::move(camera_backend), nullptr, {}, nullptr, nullptr, nullptr, nullptr,
                     std::make_shared<application::RunFolderIndex>(),
                     std::make_shared<platform::WatchedBackupNames>(roots.workflow), file_jobs};
  build.frames_rendered =
      std::async(std::launch::async | std::launch::deferred, [] { return build_synthetic_frames(0, kSyntheticFrameCount); });
  for (const StartupStep& step : kStartupSteps) {
    auto done = step.run(build);
    if (done) continue;
    if (step.on_failure == stops_start) return std::unexpected(std::move(done.error()));
    (*state).*step.outcome = std::move(done.error());
  }

  state->projects_root = roots.projects;
  state->recipes_root = roots.recipes;
  state->workflow_root = roots.workflow;
  state->pictures_dir = roots.pictures;
  state->batch_workspace = std::move(build.batch_workspace);
  state->run_folders = std::move(build.run_folders);
  state->workflow_backup_names = std::move(build.workflow_backup_names);
  state->project_library = std::make_shared<application::ProjectLibrary>(
      application::ProjectLibrary{build.project_store, &ports.clock, &ports.durable.uuids});
  state->project_files = std::move(build.project_store);
  state->recipe_library = std::make_shared<application::RecipeLibrary>(
      application::RecipeLibrary{base::kProductVersion, build.recipe_store, &ports.clock, &ports.durable.uuids});
  state->recipe_files = std::move(build.recipe_store);
  state->reference_library = std::move(build.reference_store);
  state->preview = assemble_preview_source(std::move(build.camera), std::move(build.synthetic_frames), ports.clock,
                                           ports.durable.uuids);
  return state;
}

}  // namespace kestrum::app
