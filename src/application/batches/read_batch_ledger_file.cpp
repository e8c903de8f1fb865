// The authoritative ledger of one Batch folder: an interrupted commit of it is finished or
// undone first, then it must hold a valid session whose run items pair with its runs.
#include "application/batches/batch_files.hpp"
#include "application/batches/read_batch_record.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_file.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"

namespace kestrum::application {

std::expected<model::BatchLedger, CommandError> read_batch_ledger_file(const platform::DurablePorts& ports,
                                                                       const Path& batches_root, const Path& path) {
  if (auto recovered = platform::recover_interrupted_commit(ports, path, records::kBatchLedgerCommitKind);
      !recovered) {
    return std::unexpected(std::move(recovered.error()));
  }
  return read_recovered_batch_ledger_file(ports.file_system, batches_root, path);
}

std::expected<model::BatchLedger, CommandError> read_recovered_batch_ledger_file(platform::FileSystem& file_system,
                                                                                 const Path& batches_root,
                                                                                 const Path& path) {
  auto ledger = read_batch_record<model::BatchLedger>(file_system, path);
  if (!ledger) return ledger;
  if (auto checked = records::check_batch_ledger(batch_path_text(batches_root), platform::display_path(path), *ledger);
      !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return ledger;
}

}  // namespace kestrum::application
