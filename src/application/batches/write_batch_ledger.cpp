// The authoritative ledger of a Batch. Only results of the current schema, each bound to this
// Batch, are ever written, so a ledger read back always pairs and proves its provenance.
#include "application/batches/batch_files.hpp"
#include "application/batches/kept_batch_texts.hpp"
#include "platform/create_directories.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_file.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"

namespace kestrum::application {
namespace {

template <class MakeText>
std::expected<void, CommandError> checked_ledger_commit(const platform::DurablePorts& ports,
                                                        const model::BatchLedger& ledger, MakeText make_text) {
  if (auto runs = records::check_batch_ledger_runs(ledger, true); !runs) return runs;
  const Path folder(ledger.session.output_folder);
  if (auto made = platform::create_directories(ports.file_system, folder); !made) {
    return std::unexpected(batch_directory_failed(kBatchOutputDirectory, folder, made.error()));
  }
  auto text = make_text();
  if (!text) return std::unexpected(std::move(text.error()));
  return platform::commit_file_durably(ports, folder / records::kBatchLedgerFileName, *text,
                                       records::kBatchLedgerCommitKind);
}

}  // namespace

std::expected<void, CommandError> write_batch_ledger(const platform::DurablePorts& ports,
                                                     const model::BatchLedger& ledger) {
  return checked_ledger_commit(ports, ledger,
                               [&] { return records::batch_file_text(ledger, records::kBatchLedgerCommitKind); });
}

std::expected<void, CommandError> write_batch_ledger(const platform::DurablePorts& ports, model::BatchLedger& ledger,
                                                     KeptBatchTexts& kept) {
  return checked_ledger_commit(ports, ledger, [&]() -> std::expected<std::string, CommandError> {
    auto ready = kept.ready_for(ledger);
    if (!ready) return std::unexpected(std::move(ready.error()));
    if (!*ready) return records::batch_file_text(ledger, records::kBatchLedgerCommitKind);
    return kept.ledger_text(ledger);
  });
}

}  // namespace kestrum::application
