// Starting a Batch is a sequence of durable steps under the initialization claim (ledger,
// projections, marker), arranged so that a stop at any moment leaves either no Batch or one
// that start-up adopts. When a step fails the start finds out whether the ledger took effect
// anyway: then it counts as started; when nobody can tell, the workspace blocks until the
// next start-up; otherwise the folder is removed again.
#include <cerrno>

#include "application/batches/batch_files.hpp"
#include "application/batches/batch_workspace.hpp"
#include "platform/durable_directory.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_file.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"
#include "records/recipe_fingerprint.hpp"

namespace kestrum::application {
namespace {

bool exists(platform::FileSystem& fs, const Path& path) { return fs.lstat(path).has_value(); }

// The ledger is taken as committed only when it reads back as this very start's.
std::optional<model::BatchLedger> committed_ledger(const platform::DurablePorts& ports, const Path& root,
                                                   const model::BatchSessionInfo& session) {
  const Path path = Path(session.output_folder) / records::kBatchLedgerFileName;
  if (!platform::recover_interrupted_commit(ports, path, records::kBatchLedgerCommitKind)) return std::nullopt;
  auto ledger = read_batch_ledger_file(ports, root, path);
  if (!ledger || ledger->session.status != model::BatchSessionStatus::Active ||
      ledger->session.batch_id != session.batch_id || ledger->session.output_folder != session.output_folder) {
    return std::nullopt;
  }
  return std::move(*ledger);
}

// A folder whose name the file system refuses as too long was never created.
std::expected<void, CommandError> remove_failed_start(platform::FileSystem& fs, const Path& folder) {
  auto status = fs.lstat(folder);
  if (!status && (status.error().code == ENOENT || status.error().code == ENAMETOOLONG)) return {};
  return platform::remove_directory_durably(fs, folder, "batch_initialization");
}

}  // namespace

std::expected<model::BatchSessionInfo, CommandError> start_batch_session(BatchWorkspace& workspace,
                                                                         std::string_view proposed_batch_id,
                                                                         const model::RecipeDocument& recipe,
                                                                         std::uint64_t started_at_ms) {
  if (auto ready = check_batch_workspace_ready(workspace); !ready) return std::unexpected(std::move(ready.error()));
  const model::BatchSessionInfo* active = workspace.active_batch ? &workspace.active_batch->session
                                                                 : (workspace.recovered_legacy_session
                                                                        ? &*workspace.recovered_legacy_session
                                                                        : nullptr);
  if (active != nullptr) {
    return std::unexpected(CommandError::make_recoverable(
        "batch_already_active", "Batch '" + active->batch_id + "' is already active. End it before starting another batch."));
  }
  const platform::DurablePorts& ports = workspace.ports;
  platform::FileSystem& fs = ports.file_system;
  const Path& root = workspace.batches_root;
  const std::string batch_id = records::sanitize_batch_id(proposed_batch_id);
  const Path folder = root / batch_id;
  if (exists(fs, folder)) {
    return std::unexpected(CommandError::make_recoverable(
        "batch_id_conflict", "Batch output '" + platform::display_path(folder) + "' already exists."));
  }
  auto fingerprint = records::fingerprint_recipe(recipe.draft);
  if (!fingerprint) return std::unexpected(std::move(fingerprint.error()));
  model::BatchLedger ledger;
  ledger.session = records::new_batch_session(recipe, *fingerprint, batch_id, batch_path_text(folder), started_at_ms);

  if (auto locked = lock_created_batches_folder(workspace); !locked) return std::unexpected(std::move(locked.error()));
  auto claim = claim_batch_initialization(ports, root);
  if (!claim) return std::unexpected(std::move(claim.error()));
  const Path marker = root / records::kActiveBatchFileName;
  if (exists(fs, marker)) {
    return std::unexpected(CommandError::make_recoverable(
        "batch_already_active", "Another KESTRUM Studio repository acquired Batch ownership. Use the active Batch."));
  }

  auto written = write_batch_ledger_and_session_files(ports, ledger);
  if (written) written = write_batch_json_file(ports, marker, ledger.session, records::kActiveBatchCommitKind);
  if (written) {
    workspace.last_batch.reset();
    workspace.active_batch = std::move(ledger);
    return workspace.active_batch->session;
  }

  CommandError failure = std::move(written.error());
  if (auto found = committed_ledger(ports, root, ledger.session)) {
    // The start took effect; the derived files are repaired now or by the next start-up.
    (void)write_batch_session_files(ports, *found);
    (void)write_batch_json_file(ports, marker, found->session, records::kActiveBatchCommitKind);
    workspace.last_batch.reset();
    workspace.active_batch = std::move(*found);
    return std::move(ledger.session);
  }
  if (platform::is_unresolved_commit_code(failure.code)) {
    workspace.unresolved_error = failure;
    return std::unexpected(std::move(failure));
  }
  auto removed = remove_failed_start(fs, folder);
  if (removed) return std::unexpected(std::move(failure));
  CommandError cleanup = CommandError::make_recoverable(
      "batch_initialization_cleanup_failed",
      failure.message + " Cleanup of '" + platform::display_path(folder) + "' also failed: " +
          removed.error().message + ". Batch creation is blocked until restart recovery resolves the directory.");
  workspace.unresolved_error = cleanup;
  return std::unexpected(std::move(cleanup));
}

}  // namespace kestrum::application
