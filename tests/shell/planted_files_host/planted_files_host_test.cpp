// Something other than a regular file where a stored or chosen file belongs: a FIFO without a
// writer, a folder, a socket and a link to /dev/zero, planted under each file that a command
// reads, through kestrum-studio --headless. Each command gives that file's own answer within a
// short deadline, the next command is answered, and the process ends with its input.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "application/archive/write_result_manifest.hpp"
#include "application/batches/batch_fixture.hpp"
#include "domain/support/valid_documents.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "platform/durable_ports.hpp"
#include "records/batch.hpp"
#include "records/project.hpp"
#include "records/recipe.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/reference.hpp"
#include "records/workflow.hpp"
#include "records/workflow_history.hpp"
#include "records/workflow_requests.hpp"
#include "shell/host_answers.hpp"
#include "shell/host_process.hpp"
#include "shell/reference_host/reference_scene.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

// Long enough for a loaded machine, short beside the 30 s a hung command would take to notice.
constexpr std::chrono::seconds kDeadline{10};

constexpr std::string_view kNotRegular = "Not a regular file";
constexpr std::string_view kIsDirectory = "Is a directory (os error 21)";

struct Planted {
  const char* name;
  void (*make)(const fs::path&);
  // The read's own error text for it.
  std::string_view error;
};

void make_fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }
void make_folder(const fs::path& path) { fs::create_directory(path); }
// The socket's name stays after its descriptor is closed; opening it is what must not hang.
// It is bound beside the HOME (a socket's path must fit in 108 bytes) and moved into place.
void make_socket(const fs::path& path) {
  const fs::path bound = fs::temp_directory_path() / ("kestrum-socket-" + std::to_string(::getpid()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, bound.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
  fs::rename(bound, path);
}
void make_device_link(const fs::path& path) { fs::create_symlink("/dev/zero", path); }

const Planted kPlanted[] = {
    {"a FIFO", make_fifo, kNotRegular},
    {"a folder", make_folder, kIsDirectory},
    {"a socket", make_socket, kNotRegular},
    {"a link to /dev/zero", make_device_link, kNotRegular},
};

// Replaces whatever is at `path` by the planted kind.
void plant(const Planted& planted, const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
  fs::create_directories(path.parent_path());
  planted.make(path);
}

// Whatever was planted there goes first: opening a FIFO to write would wait for a reader.
void write_text(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class PlantedFilesHost : public ::testing::Test {
 protected:
  void start() {
    process_.emplace(std::vector<std::string>{"--headless"}, home_.path());
    expect_answered();
  }
  void finish() {
    process_->close_input();
    EXPECT_EQ(process_->wait(kDeadline), 0) << process_->error_output();
    process_.reset();
  }
  json::Value call(const std::string& command, const std::string& args) {
    return call_headless(*process_, id_, command, args, kDeadline);
  }
  // The command after a refused read is answered too: nothing was left holding a lock.
  void expect_answered() {
    const json::Value status = call("get_system_status", "{}");
    EXPECT_NE(ok(status), nullptr) << text(status);
  }
  // The answer is the error `code` whose message ends with `ending` (when one is given), and
  // the next command is answered.
  void expect_error(const json::Value& answer, std::string_view code, std::string_view ending = {}) {
    const json::Value* error = answer.is_object() ? answer.as_object().find("error") : nullptr;
    ASSERT_NE(error, nullptr) << text(answer);
    EXPECT_EQ(member(*error, "code"), code) << text(answer);
    EXPECT_TRUE(member(*error, "message").ends_with(ending)) << text(answer) << " does not end with " << ending;
    expect_answered();
  }

  static const json::Value* ok(const json::Value& answer) {
    return answer.is_object() ? answer.as_object().find("ok") : nullptr;
  }
  static std::string member(const json::Value& value, std::string_view key) {
    const json::Value* found = value.is_object() ? value.as_object().find(key) : nullptr;
    return found && found->is_string() ? found->as_string() : "<no " + std::string(key) + ">";
  }
  static std::string text(const json::Value& value) { return json::to_compact_text(value); }
  // The answer without its id.
  static std::string outcome(const json::Value& answer) {
    json::Value rest = answer;
    if (rest.is_object()) rest.as_object().insert_or_assign("id", json::Value());
    return text(rest);
  }

  fs::path data() const { return home_.path() / ".local/share/com.kestrum.studio"; }
  fs::path pictures() const { return home_.path() / "Pictures/KESTRUM Studio"; }
  fs::path runs_root() const { return pictures() / "WorkflowRuns"; }

  TempHome home_;
  std::optional<HostProcess> process_;
  int id_ = 0;
};

// ---- Recipes, projects and the files an operator chooses -------------------------------------

TEST_F(PlantedFilesHost, LibraryDocumentsAndChosenFilesAnswerTheirOwnErrors) {
  start();
  model::RecipeDraft recipe_draft = valid_recipe_draft();
  recipe_draft.inspection.reference.reset();
  const json::Value recipe =
      call("save_recipe", R"({"request":)" + records::to_json(model::RecipeSaveRequest{std::nullopt, std::nullopt,
                                                                                       recipe_draft}) + "}");
  ASSERT_NE(ok(recipe), nullptr) << text(recipe);
  const std::string recipe_id = member(*ok(recipe), "recipeId");
  model::ProjectDraft project_draft = valid_project_draft();
  project_draft.reference.reset();
  const json::Value project =
      call("save_project", R"({"request":)" + records::to_json(model::ProjectSaveRequest{std::nullopt, std::nullopt,
                                                                                         project_draft}) + "}");
  ASSERT_NE(ok(project), nullptr) << text(project);
  const std::string project_id = member(*ok(project), "projectId");
  fs::path recipe_file;
  for (const auto& entry : fs::directory_iterator(data() / "recipes")) recipe_file = entry.path() / "recipe.json";
  const fs::path project_file = data() / "projects" / project_id / "project.json";
  const fs::path chosen = home_.path() / "chosen" / "document.json";

  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    // The lookup and the listing pass the folder by; the recipe is then nowhere.
    plant(planted, recipe_file);
    expect_error(call("load_recipe", R"({"recipeId":")" + recipe_id + R"("})"), "recipe_not_found");
    const json::Value recipes = call("list_recipes", "{}");
    ASSERT_NE(ok(recipes), nullptr) << text(recipes);
    EXPECT_EQ(text(*ok(recipes)), "[]");

    // The project's place is read all the same, for a load and for a save over it.
    plant(planted, project_file);
    expect_error(call("load_project", R"({"projectId":")" + project_id + R"("})"), "project_read_failed",
                 planted.error);
    expect_error(call("save_project", R"({"request":)" +
                                          records::to_json(model::ProjectSaveRequest{project_id, 1, project_draft}) +
                                          "}"),
                 "project_read_failed", planted.error);

    plant(planted, chosen);
    expect_error(call("import_recipe_file", R"({"recipePath":")" + chosen.string() + R"("})"),
                 "recipe_import_not_file", "' is not a regular file.");
    expect_error(call("import_project_file", R"({"projectPath":")" + chosen.string() + R"("})"),
                 "project_import_not_file", "' is not a regular file.");
  }
  finish();
}

// ---- The reference store ----------------------------------------------------------------------

TEST_F(PlantedFilesHost, AReferenceRawImageIsAReadFailureAndTheStoreStaysUsable) {
  start();
  const json::Value captured =
      call("capture_reference", R"({"request":{"cameraName":"c","requestedResolution":"any","rois":[]}})");
  ASSERT_NE(ok(captured), nullptr) << text(captured);
  const std::string reference = text(*ok(captured));
  const fs::path raw = data() / "references" / member(*ok(captured), "id") / "reference_raw.jpg";
  const std::string inspect = "{\"request\":" + inspection_request_json(reference, {}) + "}";

  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    plant(planted, raw);
    const json::Value answer = call("inspect_reference", inspect);
    expect_error(answer, "reference_read_failed", planted.error);
    EXPECT_TRUE(member(answer.as_object().find("error") ? *answer.as_object().find("error") : answer, "message")
                    .starts_with("Unable to read reference image '" + raw.string() + "': "))
        << text(answer);
    // The store's lock was let go: the next capture is written.
    const json::Value next =
        call("capture_reference", R"({"request":{"cameraName":"c","requestedResolution":"any","rois":[]}})");
    EXPECT_NE(ok(next), nullptr) << text(next);
  }
  finish();
}

TEST_F(PlantedFilesHost, APortableReferenceCopyIsNoRegularFileAndTheLoadSaysSo) {
  start();
  const json::Value captured =
      call("capture_reference", R"({"request":{"cameraName":"c","requestedResolution":"any","rois":[]}})");
  ASSERT_NE(ok(captured), nullptr) << text(captured);
  auto asset = records::from_json_slice<model::ReferenceAsset>(text(*ok(captured)));
  ASSERT_TRUE(asset) << asset.error().display();
  model::ProjectDraft draft = valid_project_draft();
  draft.frame_size = asset->frame_size;
  draft.reference = *asset;
  draft.calibration.reset();
  const json::Value saved = call(
      "save_project", R"({"request":)" + records::to_json(model::ProjectSaveRequest{std::nullopt, std::nullopt, draft}) +
                          "}");
  ASSERT_NE(ok(saved), nullptr) << text(saved);
  const std::string id = member(*ok(saved), "projectId");
  const fs::path portable = data() / "projects" / id / "reference" / "reference_raw.jpg";
  ASSERT_TRUE(fs::is_regular_file(portable));

  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    plant(planted, portable);
    expect_error(call("load_project", R"({"projectId":")" + id + R"("})"), "project_reference_identity_failed",
                 "Reference mirror '" + portable.string() + "' is not a regular file.");
  }
  finish();
}

// ---- Workflow files ---------------------------------------------------------------------------

constexpr std::string_view kOperation = "0f8c2a4e-9b1d-4c3e-8a7f-112233445566";
constexpr std::uint64_t kStarted = 1760000000123;

class PlantedWorkflowFilesHost : public PlantedFilesHost {
 protected:
  model::RecipeDocument recipe() const {
    model::RecipeDocument document;
    document.recipe_id = "recipe-42";
    document.revision = 7;
    document.draft.name = "Line A";
    return document;
  }
  std::string reconcile() const {
    return R"({"request":{"operationId":")" + std::string(kOperation) + R"(","recipe":)" +
           records::to_json(recipe()) + "}}";
  }
  fs::path run_folder() const { return runs_root() / (std::to_string(kStarted) + "_" + std::string(kOperation)); }
  fs::path intent_path() const { return runs_root() / "workflow_operations" / kOperation / "operation.json"; }
  fs::path result_path() const { return run_folder() / "workflow_run_result.json"; }
  fs::path history_path() const { return runs_root() / "workflow_run_history.json"; }
  fs::path journal_path() const { return runs_root() / "workflow_commit_journal.json"; }

  // A run committed and not yet acknowledged: its result, its history entry and its intent.
  void write_committed_run() const {
    model::WorkflowRunResult r;
    r.operation_id = r.run_id = std::string(kOperation);
    r.started_at_ms = kStarted;
    r.finished_at_ms = kStarted + 5;
    r.recipe_id = "recipe-42";
    r.recipe_revision = 7;
    r.recipe_name = "Line A";
    r.configuration_fingerprint = *records::fingerprint_recipe(recipe().draft);
    r.batch_binding_known = true;
    r.overall_status = model::WorkflowRunStatus::Passed;
    r.frame_source = "Synthetic camera";
    r.output_folder = run_folder().string();
    r.result_json_path = result_path().string();
    write_text(result_path(), *records::workflow_file_text(r, "workflow_result"));
    write_text(history_path(),
               *records::workflow_run_history_file_text(std::vector{records::make_workflow_run_history_item(r)}));
    const model::WorkflowOperationIntent intent{1, r.operation_id, r.recipe_id, r.recipe_revision,
                                                r.configuration_fingerprint, std::nullopt, r.started_at_ms,
                                                r.output_folder, model::WorkflowOperationPhase::CommittedAwaitingCallerAck,
                                                std::nullopt, std::nullopt};
    write_text(intent_path(), *records::workflow_file_text(intent, "workflow_operation_intent"));
  }
};

TEST_F(PlantedWorkflowFilesHost, HistoryAndResultAreReadFailuresAndAnIntentIsNone) {
  write_committed_run();
  start();
  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    write_committed_run();
    // Only a missing history is an empty one.
    plant(planted, history_path());
    expect_error(call("list_workflow_run_history", "{}"), "workflow_history_read_failed", planted.error);

    write_committed_run();
    plant(planted, result_path());
    expect_error(call("reconcile_workflow_operation", reconcile()), "workflow_operation_outcome_ambiguous");

    // No regular intent reads as no intent: the answer is the one without the file.
    write_committed_run();
    fs::remove(intent_path());
    const std::string without = outcome(call("reconcile_workflow_operation", reconcile()));
    write_committed_run();
    plant(planted, intent_path());
    EXPECT_EQ(outcome(call("reconcile_workflow_operation", reconcile())), without);
    expect_answered();
  }
  finish();
}

TEST_F(PlantedWorkflowFilesHost, ACommitJournalThatIsNoRegularFileLeavesNothingPending) {
  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    write_committed_run();
    plant(planted, journal_path());
    start();
    const json::Value history = call("list_workflow_run_history", "{}");
    ASSERT_NE(ok(history), nullptr) << text(history);
    EXPECT_NE(text(*ok(history)).find(kOperation), std::string::npos) << text(history);
    finish();
  }
}

// ---- Batch files ------------------------------------------------------------------------------

TEST_F(PlantedFilesHost, BatchMarkerClaimAndLedgerAnswerWithTheirOwnCodes) {
  const fs::path batches = pictures() / "Batches";
  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    std::error_code ignored;
    fs::remove_all(batches, ignored);
    plant(planted, batches / "active_batch.json");
    start();
    expect_error(call("get_batch_workspace", "{}"), "active_batch_marker_invalid",
                 "is not a regular file. Batch ownership recovery is blocked.");
    finish();

    // No start makes anything but a regular file as its claim: anything else is removed as an
    // abandoned claim, and a folder, which cannot be, blocks the workspace.
    fs::remove_all(batches, ignored);
    plant(planted, batches / "batch_initializing.lock");
    start();
    const json::Value workspace = call("get_batch_workspace", "{}");
    if (planted.make == make_folder) {
      expect_error(workspace, "batch_initialization_recovery_failed", kIsDirectory);
    } else {
      EXPECT_NE(ok(workspace), nullptr) << text(workspace);
      EXPECT_FALSE(fs::exists(fs::symlink_status(batches / "batch_initializing.lock")));
    }
    finish();

    // An active Batch whose ledger is replaced while the program is away.
    fs::remove_all(batches, ignored);
    start();
    const json::Value session = call(
        "start_batch", R"({"request":)" + records::to_json(model::BatchStartRequest{application::testing::batch_recipe()}) +
                           "}");
    ASSERT_NE(ok(session), nullptr) << text(session);
    finish();
    plant(planted, fs::path(member(*ok(session), "outputFolder")) / "batch_ledger.json");
    start();
    expect_error(call("get_batch_workspace", "{}"), "active_batch_ledger_missing");
    finish();
  }
}

// ---- Saved results and their manifests ------------------------------------------------------

TEST_F(PlantedFilesHost, AnArtifactOrManifestKeepsTheArchiveRulesMessageOrIsAReadFailure) {
  const std::string id = "1700000000000_abc";
  const fs::path run = runs_root() / id;
  const std::string archive = R"({"kind":"workflow","id":")" + id + R"("})";
  start();
  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    std::error_code ignored;
    fs::remove_all(run, ignored);
    write_text(run / "workflow_run_result.json", "{}");
    write_text(run / "workflow_results.csv", "a,b\n");
    auto ports = platform::default_durable_ports();
    ASSERT_TRUE(application::write_result_manifest(ports, run, {"workflow_run_result.json", "workflow_results.csv"}));
    // A link or a folder is what the rule names; anything else is a file that cannot be read.
    const bool named_by_rule = planted.make == make_folder || planted.make == make_device_link;

    plant(planted, run / "workflow_results.csv");
    expect_error(call("archive_historical_result", archive), "historical_archive_invalid",
                 named_by_rule ? "Archive artifacts must be regular files, not symbolic links." : kNotRegular);

    plant(planted, run / "paid-result-manifest.json");
    expect_error(call("archive_historical_result", archive), "historical_archive_invalid",
                 named_by_rule ? "Archive manifests and backups must be regular files." : kNotRegular);
    // The listing passes such a result by.
    const json::Value listed = call("list_historical_archives", "{}");
    ASSERT_NE(ok(listed), nullptr) << text(listed);
    EXPECT_EQ(text(*ok(listed)).find(id), std::string::npos) << text(listed);
  }
  finish();
}

}  // namespace
}  // namespace kestrum::testing
