// A new or changed Batch: the ledger first, its projections only once it is committed, so
// no projection ever runs ahead of the authority.
#include "application/batches/batch_files.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_batch_ledger_and_session_files(const platform::DurablePorts& ports,
                                                                       const model::BatchLedger& ledger) {
  if (auto written = write_batch_ledger(ports, ledger); !written) return written;
  return write_batch_session_files(ports, ledger);
}

}  // namespace kestrum::application
