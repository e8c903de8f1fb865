// The newest Batches on disk for the workspace snapshot and the start-up's last Batch. Every
// Batch folder with a session counts, each as its ledger tells it; one unreadable Batch fails
// the whole list rather than hiding it. Links are not followed.
#include <algorithm>
#include <cerrno>

#include "application/batches/batch_files.hpp"
#include "platform/durable_errors.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"

namespace kestrum::application {
namespace {

// Walks the entries of the batches root and turns each Batch folder into one session record. A
// folder name that the caller's known ledgers already hold is answered from memory; otherwise the
// session file is read and validated, and it leads to the ledger, known or read from disk. The
// ledger's session wins over the session file, which is used only when no ledger file is there.
// The collected sessions are then sorted newest first and cut to the limit. Nothing is written,
// and a read error ends the scan with no partial list.
CommandError scan_failed(std::string_view text, const Path& root, const platform::IoError& error) {
  return CommandError::make_recoverable("batch_recent_scan_failed", std::string(text) + " '" +
                                                                        platform::display_path(root) +
                                                                        "': " + error.message);
}

bool is_regular_file(platform::FileSystem& fs, const Path& path) {
  return entry_type(fs, path) == platform::FileType::regular;
}

}  // namespace

// With an empty set of known ledgers no folder can be answered from memory, so this form takes
// every Batch from its files.
std::expected<std::vector<model::BatchSessionInfo>, CommandError> scan_recent_batches(
    const platform::DurablePorts& ports, const Path& batches_root) {
  KnownBatchLedgers none;
  return scan_recent_batches(ports, batches_root, none);
}

std::expected<std::vector<model::BatchSessionInfo>, CommandError> scan_recent_batches(
    const platform::DurablePorts& ports, const Path& batches_root, const KnownBatchLedgers& known) {
  platform::FileSystem& fs = ports.file_system;
  std::vector<model::BatchSessionInfo> sessions;
  auto entries = fs.list_directory(batches_root);
  if (!entries) {
    // A root that does not exist yet means no Batches, so the result is an empty list; any other
    // listing error is reported.
    if (entries.error().code == ENOENT) return sessions;
    return std::unexpected(scan_failed("Unable to scan recent Batch directories", batches_root, entries.error()));
  }
  const std::string root_text = batch_path_text(batches_root);
  for (const auto& entry : *entries) {
    const Path folder = batches_root / entry.name;
    auto status = fs.lstat(folder);
    if (!status) {
      return std::unexpected(
          scan_failed("Unable to read a recent Batch directory entry", batches_root, status.error()));
    }
    if (status->type != platform::FileType::directory) continue;
    // A hit by folder name skips every file check and read below, so the result is only as fresh
    // as the ledger the caller passed in.
    if (auto seen = known.by_folder_name.find(entry.name); seen != known.by_folder_name.end()) {
      sessions.push_back(seen->second.session);
      continue;
    }
    const Path session_path = folder / records::kBatchSessionFileName;
    if (!is_regular_file(fs, session_path)) continue;
    auto session = read_batch_json_file(fs, session_path);
    if (!session) return std::unexpected(std::move(session.error()));
    // The session is checked against the root before it is used to look up or read a ledger.
    if (auto valid = records::validate_batch_session(root_text, *session); !valid) {
      return std::unexpected(std::move(valid.error()));
    }
    if (is_regular_file(fs, folder / records::kBatchLedgerFileName)) {
      // Three outcomes: an error ends the scan, a pointer gives the known ledger's session, and
      // null means the ledger has to be read from disk.
      auto seen = known.ledger_of(*session);
      if (!seen) return std::unexpected(std::move(seen.error()));
      if (*seen != nullptr) {
        sessions.push_back((*seen)->session);
        continue;
      }
      auto ledger = read_batch_ledger(ports, *session);
      if (!ledger) return std::unexpected(std::move(ledger.error()));
      sessions.push_back(std::move(ledger->session));
    } else {
      sessions.push_back(std::move(*session));
    }
  }
  // Sorting must come before the cut, or the limit would keep whichever folders were listed first.
  // Start times 100, 300, 200 become 300, 200, 100, and equal times keep their listing order.
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const auto& a, const auto& b) { return a.started_at_ms > b.started_at_ms; });
  if (sessions.size() > records::kRecentBatchLimit) sessions.resize(records::kRecentBatchLimit);
  return sessions;
}

}  // namespace kestrum::application
