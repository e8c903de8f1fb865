// A Batch from before ledgers keeps only its session, summary document and summary CSV;
// it has no runs to export.
#include "application/batches/batch_csv.hpp"
#include "application/batches/batch_files.hpp"
#include "records/batch.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_legacy_batch_session_files(const platform::DurablePorts& ports,
                                                                   const model::BatchSessionInfo& session) {
  const Path folder(session.output_folder);
  if (auto made = create_batch_folder(ports.file_system, folder); !made) {
    return std::unexpected(batch_directory_failed(kLegacyBatchOutputDirectory, folder, made.error()));
  }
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

}  // namespace kestrum::application
