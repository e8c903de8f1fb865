// The authoritative ledger of a Batch. Only results of the current schema, each bound to this
// Batch, are ever written, so a ledger read back always pairs and proves its provenance.
#include "application/batches/batch_files.hpp"
#include "platform/create_directories.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_file.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_batch_ledger(const platform::DurablePorts& ports,
                                                     const model::BatchLedger& ledger) {
  if (auto runs = records::check_batch_ledger_runs(ledger, true); !runs) return runs;
  const Path folder(ledger.session.output_folder);
  if (auto made = platform::create_directories(ports.file_system, folder); !made) {
    return std::unexpected(batch_directory_failed(kBatchOutputDirectory, folder, made.error()));
  }
  auto text = records::batch_file_text(ledger, records::kBatchLedgerCommitKind);
  if (!text) return std::unexpected(std::move(text.error()));
  return platform::commit_file_durably(ports, folder / records::kBatchLedgerFileName, *text,
                                       records::kBatchLedgerCommitKind);
}

}  // namespace kestrum::application
