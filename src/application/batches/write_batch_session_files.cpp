// The five projections of a ledger, in a fixed order, each text built just before its file
// is written; the first failure stops the pass and the files before it keep their new text.
#include "application/batches/batch_csv.hpp"
#include "application/batches/batch_files.hpp"
#include "platform/create_directories.hpp"
#include "records/batch.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_batch_session_and_summary(const platform::DurablePorts& ports,
                                                                  const Path& folder,
                                                                  const model::BatchSessionInfo& session) {
  if (auto done = write_batch_json_file(ports, folder / records::kBatchSessionFileName, session,
                                        records::kBatchSessionCommitKind);
      !done) {
    return done;
  }
  if (auto done = write_batch_summary_json(ports, folder / records::kBatchSummaryFileName, session); !done) {
    return done;
  }
  return write_batch_csv_file(ports, folder / records::kBatchSummaryCsvFileName, build_batch_summary_csv(session),
                              "batch_summary_csv");
}

std::expected<void, CommandError> write_batch_session_files(const platform::DurablePorts& ports,
                                                            const model::BatchLedger& ledger) {
  const model::BatchSessionInfo& session = ledger.session;
  const Path folder(session.output_folder);
  if (auto made = platform::create_directories(ports.file_system, folder); !made) {
    return std::unexpected(batch_directory_failed(kBatchOutputDirectory, folder, made.error()));
  }
  if (auto done = write_batch_session_and_summary(ports, folder, session); !done) return done;
  if (auto done = write_batch_csv_file(ports, folder / records::kBatchRunsCsvFileName, build_batch_runs_csv(ledger),
                                       "batch_runs_csv");
      !done) {
    return done;
  }
  auto tools = build_batch_tool_results_csv(ledger);
  if (!tools) return std::unexpected(std::move(tools.error()));
  return write_batch_csv_file(ports, folder / records::kBatchToolResultsCsvFileName, *tools,
                              "batch_tool_results_csv");
}

}  // namespace kestrum::application
