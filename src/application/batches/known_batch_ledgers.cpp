// The start-up's ledgers, found again by the session that names them. A session valid under
// the root names its folder as the root joined with its Batch id, a single plain name, so
// the ledger `read_batch_ledger` would open is the one read from the folder of that name.
#include "application/batches/batch_files.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_names.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"

namespace kestrum::application {

std::expected<const model::BatchLedger*, CommandError> KnownBatchLedgers::ledger_of(
    const model::BatchSessionInfo& session) const {
  auto found = by_folder_name.find(session.batch_id);
  if (found == by_folder_name.end()) return nullptr;
  const Path path = platform::without_trailing_separator(Path(session.output_folder)) / records::kBatchLedgerFileName;
  if (auto same = records::check_ledger_matches_session(platform::display_path(path), found->second, session); !same) {
    return std::unexpected(std::move(same.error()));
  }
  return &found->second;
}

}  // namespace kestrum::application
