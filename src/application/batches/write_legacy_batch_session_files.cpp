// A Batch from before ledgers keeps only its session, summary document and summary CSV;
// it has no runs to export.
#include "application/batches/batch_files.hpp"
#include "platform/create_directories.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_legacy_batch_session_files(const platform::DurablePorts& ports,
                                                                   const model::BatchSessionInfo& session,
                                                                   BatchFileWrite mode) {
  const Path folder(session.output_folder);
  if (auto made = platform::create_directories(ports.file_system, folder); !made) {
    return std::unexpected(batch_directory_failed(kLegacyBatchOutputDirectory, folder, made.error()));
  }
  return write_batch_session_and_summary(ports, folder, session, mode);
}

}  // namespace kestrum::application
