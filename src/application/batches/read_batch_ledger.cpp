// The ledger behind a session found in a marker or a session file: read from the session's
// own folder, whose parent is the root it is validated against, and it must name the same
// Batch and folder byte for byte.
#include "application/batches/batch_files.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_names.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"

namespace kestrum::application {

std::expected<model::BatchLedger, CommandError> read_batch_ledger(const platform::DurablePorts& ports,
                                                                  const model::BatchSessionInfo& session) {
  const Path folder(session.output_folder);
  const auto root = platform::durable_parent(folder);
  if (!root) {
    return std::unexpected(CommandError::make_recoverable("batch_ledger_location_invalid",
                                                          "The Batch ledger output folder has no managed root."));
  }
  const Path path = platform::without_trailing_separator(folder) / records::kBatchLedgerFileName;
  auto ledger = read_batch_ledger_file(ports, *root, path);
  if (!ledger) return ledger;
  if (auto same = records::check_ledger_matches_session(platform::display_path(path), *ledger, session); !same) {
    return std::unexpected(std::move(same.error()));
  }
  return ledger;
}

}  // namespace kestrum::application
