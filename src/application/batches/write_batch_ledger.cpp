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

// The checks and the folder every ledger commit starts with.
std::expected<void, CommandError> prepare_ledger_commit(const platform::DurablePorts& ports,
                                                        const model::BatchLedger& ledger) {
  // The runs are checked before the disk is touched, so a ledger that is refused creates no folder
  // and leaves an earlier ledger file as it was.
  if (auto runs = records::check_batch_ledger_runs(ledger, true); !runs) return runs;
  const Path folder(ledger.session.output_folder);
  // The ledger file goes straight into this folder, so the folder has to exist before the commit.
  if (auto made = platform::create_directories(ports.file_system, folder); !made) {
    return std::unexpected(batch_directory_failed(kBatchOutputDirectory, folder, made.error()));
  }
  return {};
}

Path ledger_path(const model::BatchLedger& ledger) {
  return Path(ledger.session.output_folder) / records::kBatchLedgerFileName;
}

// The slow route: the whole ledger is serialized in one piece. Both public forms end here or in
// the parts commit, with the same path and the same kind, so recovery by kind does not depend on
// the route taken.
std::expected<void, CommandError> commit_ledger_text(const platform::DurablePorts& ports,
                                                     const model::BatchLedger& ledger) {
  auto text = records::batch_file_text(ledger, records::kBatchLedgerCommitKind);
  if (!text) return std::unexpected(std::move(text.error()));
  return platform::commit_file_durably(ports, ledger_path(ledger), *text, records::kBatchLedgerCommitKind);
}

}  // namespace

std::expected<void, CommandError> write_batch_ledger(const platform::DurablePorts& ports,
                                                     const model::BatchLedger& ledger) {
  if (auto prepared = prepare_ledger_commit(ports, ledger); !prepared) return prepared;
  return commit_ledger_text(ports, ledger);
}

// The kept texts save serializing the whole ledger again, but not the checks: the preparation runs
// first here too, before the kept texts are consulted.
std::expected<void, CommandError> write_batch_ledger(const platform::DurablePorts& ports, model::BatchLedger& ledger,
                                                     KeptBatchTexts& kept) {
  if (auto prepared = prepare_ledger_commit(ports, ledger); !prepared) return prepared;
  auto ready = kept.ready_for(ledger);
  if (!ready) return std::unexpected(std::move(ready.error()));
  // A false answer means the kept texts cannot serve this ledger, so it is written in full; only
  // an error stops the write.
  if (!*ready) return commit_ledger_text(ports, ledger);
  BatchFileParts parts;
  // The parts are complete before the commit starts, so a failure here leaves the ledger on disk
  // untouched.
  if (auto made = kept.ledger_parts(ledger, parts); !made) return made;
  return platform::commit_file_durably(ports, ledger_path(ledger), parts.parts(), records::kBatchLedgerCommitKind);
}

}  // namespace kestrum::application
