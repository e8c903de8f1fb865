// The last steps of an end whose completed ledger is already committed. The marker goes only
// after the projections hold the completed session, so a marker still found at start-up
// tells that the end is unfinished.
#include "application/batches/batch_files.hpp"
#include "platform/durable_file.hpp"
#include "records/batch.hpp"

namespace kestrum::application {

std::expected<void, CommandError> complete_batch_and_clear_marker(const platform::DurablePorts& ports,
                                                                  const Path& batches_root,
                                                                  const model::BatchLedger& ledger) {
  if (auto written = write_batch_session_files(ports, ledger); !written) return written;
  return platform::remove_file_durably(ports, batches_root / records::kActiveBatchFileName,
                                       records::kActiveBatchCommitKind);
}

}  // namespace kestrum::application
