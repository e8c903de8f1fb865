// Start-up of the Batch workspace. The folder is locked for the life of the process first;
// then four phases finish or classify what an interrupted start, end or recording left:
// (1) an abandoned initialization claim is cleared, (2) interrupted ledger commits are
// finished, (3) every ledger's projections are repaired, (4) the active Batch is found from
// the marker, or from the ledgers when there is none. The first failure stops the phases and
// blocks the workspace; nothing here stops the program. Links are never followed: a linked
// folder or marker belongs to no Batch of this root.
//
// A projection or the marker is written only where its bytes differ from the file's, so a
// start after a clean stop writes nothing, however many Batches the root holds, and keeps
// every file's times and inode; a Batch whose files are right is then no longer at the mercy
// of a folder that cannot be written. Each ledger is read once, by phase 3, and kept for the
// phases after it (KnownBatchLedgers). The reading and the building of the projections
// are done ahead, spread over the job runner; what reaches the disk, and the first failure,
// come in the order of the phases as if each folder were read in its turn.
#include <cerrno>

#include "application/batches/batch_files.hpp"
#include "application/batches/batch_workspace.hpp"
#include "platform/create_directories.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_file.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"

namespace kestrum::application {
namespace {

using platform::FileType;

CommandError recovery_error(std::string code, std::string message) {
  return CommandError::make_recoverable(std::move(code), std::move(message));
}

std::string quoted(const Path& path) { return "'" + platform::display_path(path) + "'"; }

inline constexpr std::string_view kHeldByAnotherProcess = "held by another running process";

// Phase 1. The claim is removed only when nobody holds it and the name still leads to the file
// that was found unlocked; a live claim is another process's start in progress.
std::expected<void, CommandError> clear_abandoned_claim(platform::FileSystem& fs, const Path& root) {
  const Path lock = root / records::kBatchInitializingLockFileName;
  auto failed = [&](std::string_view error) {
    return std::unexpected(recovery_error("batch_initialization_recovery_failed",
                                          "Unable to clear abandoned Batch initialization " + quoted(lock) + ": " +
                                              std::string(error)));
  };
  auto file = fs.open(lock);
  if (!file) {
    if (file.error().code == ENOENT) return {};
    // A claim is only ever made as a regular file, so whatever else stands there is no live
    // claim: it is removed as an abandoned one (a folder then fails to be removed).
    if (file.error() == platform::not_regular_file_error() || file.error().code == EISDIR) {
      if (auto removed = fs.unlink(lock); !removed && removed.error().code != ENOENT) {
        return failed(removed.error().message);
      }
      return {};
    }
    return failed(file.error().message);
  }
  struct Closer {
    platform::FileSystem& fs;
    platform::FileHandle handle;
    ~Closer() { (void)fs.close(handle); }
  } closer{fs, *file};
  if (auto locked = fs.flock(*file); !locked) {
    return failed(locked.error().code == EWOULDBLOCK ? kHeldByAnotherProcess : std::string_view(locked.error().message));
  }
  auto opened = fs.fstat(*file);
  if (!opened) return failed(opened.error().message);
  auto named = fs.lstat(lock);
  if (!named) {
    if (named.error().code == ENOENT) return {};
    return failed(named.error().message);
  }
  if (named->device != opened->device || named->inode != opened->inode) return failed(kHeldByAnotherProcess);
  if (auto removed = fs.unlink(lock); !removed && removed.error().code != ENOENT) {
    return failed(removed.error().message);
  }
  return {};
}

struct Listing {
  std::vector<Path> folders;  // directories, not links
};

// Lists the root for a phase: a missing root gives nothing; an entry that cannot be read is
// passed to `unreadable`, which may fail the phase.
template <class OnListFailure, class OnUnreadable>
std::expected<std::optional<Listing>, CommandError> list_batch_folders(platform::FileSystem& fs, const Path& root,
                                                                       OnListFailure on_list_failure,
                                                                       OnUnreadable on_unreadable) {
  auto entries = fs.list_directory(root);
  if (!entries) {
    if (entries.error().code == ENOENT) return std::optional<Listing>{};
    return std::unexpected(on_list_failure(entries.error()));
  }
  Listing listing;
  for (const auto& entry : *entries) {
    const Path folder = root / entry.name;
    auto status = fs.lstat(folder);
    if (!status) {
      if (auto error = on_unreadable(status.error())) return std::unexpected(std::move(*error));
      continue;
    }
    if (status->type == FileType::directory) listing.folders.push_back(folder);
  }
  return std::optional<Listing>(std::move(listing));
}

// Phase 2.
std::expected<void, CommandError> finish_ledger_commits(const platform::DurablePorts& ports, const Path& root) {
  auto listing = list_batch_folders(
      ports.file_system, root,
      [&](const platform::IoError& error) {
        return recovery_error("batch_ledger_recovery_scan_failed",
                              "Unable to scan Batch ledgers for interrupted replacement " + quoted(root) + ": " +
                                  error.message);
      },
      [](const platform::IoError&) { return std::optional<CommandError>{}; });
  if (!listing) return std::unexpected(std::move(listing.error()));
  if (!*listing) return {};
  for (const Path& folder : (*listing)->folders) {
    if (auto done = platform::recover_interrupted_commit(ports, folder / records::kBatchLedgerFileName,
                                                         records::kBatchLedgerCommitKind);
        !done) {
      return std::unexpected(std::move(done.error()));
    }
  }
  return {};
}

// Phase 3 reads ahead: every folder's ledger is read and checked, its projections built and
// compared with the files, on the job runner, with no effect on disk. The repair then goes
// through the folders in listing order as if it read each itself, and takes what was read
// ahead only where the file is still the one that was read (same inode, size and time): its
// recovery, a projection it wrote into another folder, or anyone else may have replaced it.

// A file as it stood while it was read ahead.
struct ReadAheadFile {
  std::optional<platform::FileStatus> status;
  bool still(platform::FileSystem& fs, const Path& path) const {
    if (!status || status->type != FileType::regular) return false;
    auto now = fs.lstat(path);
    return now && now->type == FileType::regular && now->device == status->device && now->inode == status->inode &&
           now->size == status->size && now->modified_ns == status->modified_ns;
  }
};

// The status of `path` around a read, when the read saw one file throughout.
template <class Read>
auto read_steadily(platform::FileSystem& fs, const Path& path, ReadAheadFile& file, Read read) {
  auto before = fs.lstat(path);
  auto result = read();
  auto after = fs.lstat(path);
  if (before && after && before->device == after->device && before->inode == after->inode &&
      before->size == after->size && before->modified_ns == after->modified_ns) {
    file.status = *before;
  }
  return result;
}

struct ReadAheadProjection {
  BatchProjection projection;
  ReadAheadFile file;
  bool unchanged = false;  // the file held exactly these bytes
};

struct ReadAheadBatch {
  ReadAheadFile ledger_file;
  std::optional<std::expected<model::BatchLedger, CommandError>> ledger;
  std::vector<ReadAheadProjection> projections;
};

ReadAheadBatch read_ahead(platform::FileSystem& fs, const Path& root, const Path& folder) {
  ReadAheadBatch ahead;
  const Path path = folder / records::kBatchLedgerFileName;
  ahead.ledger = read_steadily(fs, path, ahead.ledger_file,
                               [&] { return read_recovered_batch_ledger_file(fs, root, path); });
  if (!*ahead.ledger) return ahead;
  for (BatchProjection& projection : batch_projections(**ahead.ledger)) {
    ReadAheadProjection& held = ahead.projections.emplace_back(ReadAheadProjection{std::move(projection), {}, false});
    if (!held.projection.bytes) break;  // the repair stops there
    auto present = read_steadily(fs, held.projection.path, held.file,
                                 [&] { return fs.read_file_no_follow(held.projection.path); });
    held.unchanged = present && present->type == FileType::regular && present->bytes == *held.projection.bytes;
  }
  return ahead;
}

// `write_batch_session_files` (when changed) from the projections read ahead: the same steps
// and failures in the same order, each file compared again only when it is no longer the one
// read ahead.
std::expected<void, CommandError> write_read_ahead_projections(const platform::DurablePorts& ports,
                                                               const model::BatchSessionInfo& session,
                                                               std::vector<ReadAheadProjection>& projections) {
  const Path folder(session.output_folder);
  if (auto made = platform::create_directories(ports.file_system, folder); !made) {
    return std::unexpected(batch_directory_failed(kBatchOutputDirectory, folder, made.error()));
  }
  for (ReadAheadProjection& held : projections) {
    BatchProjection& projection = held.projection;
    if (!projection.bytes) return std::unexpected(std::move(projection.bytes.error()));
    if (auto recovered = platform::recover_interrupted_commit(ports, projection.path, projection.kind); !recovered) {
      return recovered;
    }
    if (held.unchanged && held.file.still(ports.file_system, projection.path)) continue;
    if (auto done = commit_batch_file(ports, projection.path, *projection.bytes, projection.kind,
                                      BatchFileWrite::when_changed);
        !done) {
      return done;
    }
  }
  return {};
}

// Phase 3: the projections follow the ledger at every start-up, completed Batches included.
std::expected<void, CommandError> repair_projections(const platform::DurablePorts& ports, const Path& root,
                                                     KnownBatchLedgers& known, const domain::JobRunner& jobs) {
  auto listing = list_batch_folders(
      ports.file_system, root,
      [&](const platform::IoError& error) {
        return recovery_error("batch_projection_scan_failed",
                              "Unable to scan Batch ledgers for projection repair " + quoted(root) + ": " +
                                  error.message);
      },
      [&](const platform::IoError& error) {
        return std::optional<CommandError>(recovery_error(
            "batch_projection_scan_failed", "Unable to read a Batch directory entry " + quoted(root) + ": " + error.message));
      });
  if (!listing) return std::unexpected(std::move(listing.error()));
  if (!*listing) return {};
  const std::vector<Path>& folders = (*listing)->folders;
  std::vector<ReadAheadBatch> ahead(folders.size());
  jobs.run(folders.size(), [&](std::size_t i) {
    if (entry_type(ports.file_system, folders[i] / records::kBatchLedgerFileName) != FileType::regular) return;
    ahead[i] = read_ahead(ports.file_system, root, folders[i]);
    // A completed Batch's runs are needed only for its projections, built now.
    if (ahead[i].ledger && *ahead[i].ledger && (*ahead[i].ledger)->session.status != model::BatchSessionStatus::Active) {
      (*ahead[i].ledger)->runs.clear();
      (*ahead[i].ledger)->runs.shrink_to_fit();
    }
  });
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const Path& folder = folders[i];
    const Path path = folder / records::kBatchLedgerFileName;
    if (entry_type(ports.file_system, path) != FileType::regular) continue;
    if (auto recovered = platform::recover_interrupted_commit(ports, path, records::kBatchLedgerCommitKind);
        !recovered) {
      return std::unexpected(std::move(recovered.error()));
    }
    ReadAheadBatch& read = ahead[i];
    const bool from_read_ahead = read.ledger.has_value() && read.ledger_file.still(ports.file_system, path);
    std::expected<model::BatchLedger, CommandError> ledger =
        from_read_ahead ? std::move(*read.ledger) : read_recovered_batch_ledger_file(ports.file_system, root, path);
    if (!ledger) return std::unexpected(std::move(ledger.error()));
    if (from_read_ahead) {
      if (auto written = write_read_ahead_projections(ports, ledger->session, read.projections); !written) {
        return written;
      }
    } else if (auto written = write_batch_session_files(ports, *ledger, BatchFileWrite::when_changed); !written) {
      return written;
    }
    ahead[i] = ReadAheadBatch{};
    if (ledger->session.status != model::BatchSessionStatus::Active) {
      ledger->runs.clear();
      ledger->runs.shrink_to_fit();
    }
    known.by_folder_name.insert_or_assign(folder.filename().native(), std::move(*ledger));
  }
  return {};
}

// A known ledger for the workspace: its session copied (the scan still lists it), its runs
// taken. A known ledger's projections were repaired by phase 3.
model::BatchLedger take_known(model::BatchLedger& held) {
  model::BatchLedger taken;
  taken.schema_version = held.schema_version;
  taken.session = held.session;
  taken.runs = std::move(held.runs);
  return taken;
}

// The ledger a marker or an active session names, from phase 3 where it read it.
struct NamedLedger {
  model::BatchLedger ledger;
  bool projections_repaired = false;
};

struct Ownership {
  std::optional<model::BatchLedger> active;
  std::optional<model::BatchSessionInfo> legacy;
};

// Phase 4 A: the marker names the active Batch; its ledger decides what the marker means.
std::expected<Ownership, CommandError> adopt_marker(const platform::DurablePorts& ports, const Path& root,
                                                    const Path& marker, KnownBatchLedgers& known) {
  auto session = read_batch_json_file(ports.file_system, marker);
  if (!session) return std::unexpected(std::move(session.error()));
  if (auto valid = records::validate_batch_session(batch_path_text(root), *session); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  const bool marker_active = session->status == model::BatchSessionStatus::Active;
  if (session->schema_version < model::kBatchSessionSchemaVersion) {
    if (marker_active) return Ownership{std::nullopt, std::move(*session)};
    // The legacy files may replace what phase 3 made of a ledger in that folder; the scan
    // then reads the folder afresh.
    known.by_folder_name.erase(session->batch_id);
    if (auto written = write_legacy_batch_session_files(ports, *session, BatchFileWrite::when_changed); !written) {
      return std::unexpected(std::move(written.error()));
    }
    if (auto removed = platform::remove_file_durably(ports, marker, records::kActiveBatchCommitKind); !removed) {
      return std::unexpected(std::move(removed.error()));
    }
    return Ownership{};
  }
  const Path ledger_path = Path(session->output_folder) / records::kBatchLedgerFileName;
  if (entry_type(ports.file_system, ledger_path) != FileType::regular) {
    return std::unexpected(recovery_error(
        "active_batch_ledger_missing", "Active Batch marker " + quoted(marker) +
                                           " has no authoritative ledger. Batch ownership was preserved; repair or "
                                           "end it before starting another Batch."));
  }
  auto seen = known.ledger_of(*session);
  if (!seen) return std::unexpected(std::move(seen.error()));
  std::optional<model::BatchLedger> read;
  if (*seen == nullptr) {
    auto from_disk = read_batch_ledger(ports, *session);
    if (!from_disk) return std::unexpected(std::move(from_disk.error()));
    read = std::move(*from_disk);
  }
  const bool repaired = *seen != nullptr;
  const model::BatchSessionInfo& ledger_session = repaired ? (*seen)->session : read->session;
  if (ledger_session.status == model::BatchSessionStatus::Completed) {
    // An interrupted end: its completed ledger is the authority.
    if (!repaired) {
      if (auto written = write_batch_session_files(ports, *read, BatchFileWrite::when_changed); !written) {
        return std::unexpected(std::move(written.error()));
      }
    }
    if (auto removed = platform::remove_file_durably(ports, marker, records::kActiveBatchCommitKind); !removed) {
      return std::unexpected(std::move(removed.error()));
    }
    return Ownership{};
  }
  if (!marker_active) {
    return std::unexpected(recovery_error("active_batch_state_mismatch",
                                          "The active Batch marker is completed while its authoritative ledger is "
                                          "still active. Batch ownership was preserved."));
  }
  model::BatchLedger ledger =
      repaired ? take_known(known.by_folder_name.find(session->batch_id)->second) : std::move(*read);
  if (!repaired) {
    if (auto written = write_batch_session_files(ports, ledger, BatchFileWrite::when_changed); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  if (auto written = write_batch_json_file(ports, marker, ledger.session, records::kActiveBatchCommitKind,
                                           BatchFileWrite::when_changed);
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  return Ownership{std::move(ledger), std::nullopt};
}

// Phase 4 C: no marker. An active ledger left by a start that stopped before its marker makes
// a candidate; more than one cannot be told apart and blocks every new start.
std::expected<Ownership, CommandError> find_unmarked_active(const platform::DurablePorts& ports, const Path& root,
                                                            const Path& marker, KnownBatchLedgers& known) {
  platform::FileSystem& fs = ports.file_system;
  auto listing = list_batch_folders(
      fs, root,
      [&](const platform::IoError& error) {
        return recovery_error("batch_recovery_scan_failed",
                              "Unable to scan the Batch root for active ownership " + quoted(root) + ": " + error.message);
      },
      [&](const platform::IoError& error) {
        return std::optional<CommandError>(
            recovery_error("batch_recovery_scan_failed", "Unable to inspect an entry under " + quoted(root) +
                                                             " while recovering active Batch ownership: " +
                                                             error.message));
      });
  if (!listing) return std::unexpected(std::move(listing.error()));
  std::vector<NamedLedger> active;
  std::vector<model::BatchSessionInfo> legacy;
  const std::string root_text = batch_path_text(root);
  for (const Path& folder : *listing ? (*listing)->folders : std::vector<Path>{}) {
    const Path ledger_path = folder / records::kBatchLedgerFileName;
    const Path session_path = folder / records::kBatchSessionFileName;
    if (entry_type(fs, ledger_path) == FileType::regular) {
      if (auto seen = known.by_folder_name.find(folder.filename().native()); seen != known.by_folder_name.end()) {
        if (seen->second.session.status == model::BatchSessionStatus::Active) {
          active.push_back({take_known(seen->second), true});
        }
        continue;
      }
      auto ledger = read_batch_ledger_file(ports, root, ledger_path);
      if (ledger) {
        if (ledger->session.status == model::BatchSessionStatus::Active) active.push_back({std::move(*ledger), false});
        continue;
      }
      auto session = read_batch_json_file(fs, session_path);
      if (session && records::validate_batch_session(root_text, *session) &&
          session->status == model::BatchSessionStatus::Completed) {
        continue;
      }
      return std::unexpected(recovery_error("batch_ledger_recovery_ambiguous",
                                            "Batch ledger " + quoted(ledger_path) +
                                                " cannot be classified during ownership recovery: " +
                                                ledger.error().message));
    }
    auto session = read_batch_json_file(fs, session_path);
    if (!session) continue;
    if (auto valid = records::validate_batch_session(root_text, *session); !valid) {
      return std::unexpected(std::move(valid.error()));
    }
    if (session->status == model::BatchSessionStatus::Completed) continue;
    if (session->schema_version >= model::kBatchSessionSchemaVersion) {
      return std::unexpected(recovery_error("active_batch_ledger_missing",
                                            "Active Batch session " + quoted(session_path) +
                                                " has no authoritative ledger. Batch ownership was preserved."));
    }
    legacy.push_back(std::move(*session));
  }
  if (active.size() + legacy.size() > 1) {
    return std::unexpected(recovery_error("multiple_active_batches_recovered",
                                          "More than one active Batch was discovered without an active marker. No "
                                          "new Batch may start until ownership is repaired."));
  }
  if (!legacy.empty()) return Ownership{std::nullopt, std::move(legacy.front())};
  if (active.empty()) return Ownership{};
  model::BatchLedger& ledger = active.front().ledger;
  if (!active.front().projections_repaired) {
    if (auto written = write_batch_session_files(ports, ledger, BatchFileWrite::when_changed); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  if (auto written = write_batch_json_file(ports, marker, ledger.session, records::kActiveBatchCommitKind,
                                           BatchFileWrite::when_changed);
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  return Ownership{std::move(ledger), std::nullopt};
}

std::expected<Ownership, CommandError> recover_phases(const platform::DurablePorts& ports, const Path& root,
                                                      KnownBatchLedgers& known, const domain::JobRunner& jobs) {
  if (auto done = clear_abandoned_claim(ports.file_system, root); !done) return std::unexpected(std::move(done.error()));
  if (auto done = finish_ledger_commits(ports, root); !done) return std::unexpected(std::move(done.error()));
  if (auto done = repair_projections(ports, root, known, jobs); !done) return std::unexpected(std::move(done.error()));
  const Path marker = root / records::kActiveBatchFileName;
  auto status = ports.file_system.lstat(marker);
  if (!status) return find_unmarked_active(ports, root, marker, known);
  if (status->type == FileType::regular) return adopt_marker(ports, root, marker, known);
  return std::unexpected(recovery_error("active_batch_marker_invalid",
                                        "Active Batch marker " + quoted(marker) +
                                            " is not a regular file. Batch ownership recovery is blocked."));
}

}  // namespace

BatchWorkspace recover_batch_initialization(platform::DurablePorts ports, const Path& batches_root) {
  return recover_batch_initialization(ports, batches_root, domain::sequential_jobs());
}

BatchWorkspace recover_batch_initialization(platform::DurablePorts ports, const Path& batches_root,
                                            const domain::JobRunner& jobs) {
  BatchWorkspace workspace(ports, batches_root);
  BatchesFolderLockOutcome lock = lock_batches_folder(ports.file_system, batches_root);
  if (lock.held_elsewhere) {
    workspace.folder_busy = true;
    workspace.unresolved_error = batch_workspace_busy_error();
    return workspace;
  }
  workspace.folder_lock = std::move(lock.lock);

  KnownBatchLedgers known;
  auto ownership = recover_phases(ports, batches_root, known, jobs);
  auto recent = scan_recent_batches(ports, batches_root, known);
  if (ownership) {
    workspace.active_batch = std::move(ownership->active);
    workspace.recovered_legacy_session = std::move(ownership->legacy);
    if (!recent) workspace.unresolved_error = recent.error();
  } else {
    workspace.unresolved_error = std::move(ownership.error());
  }
  // An active Batch is the last one itself, and none is kept beside it.
  if (workspace.active_batch) return workspace;
  if (workspace.recovered_legacy_session) {
    workspace.last_batch = workspace.recovered_legacy_session;
  } else if (recent && !recent->empty()) {
    workspace.last_batch = std::move(recent->front());
  }
  return workspace;
}

}  // namespace kestrum::application
