// One Batch for the output commands. The id must already be a Batch id: anything a sanitizing
// would change (separators, "..", blanks, other characters) is refused before a file is read.
// Where the folder has a ledger, the ledger's session is the answer.
#include "application/batches/batch_files.hpp"
#include "application/batches/batch_workspace.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"

namespace kestrum::application {

std::expected<model::BatchSessionInfo, CommandError> load_batch_session(const platform::DurablePorts& ports,
                                                                        const std::filesystem::path& batches_root,
                                                                        std::string_view batch_id) {
  if (records::sanitize_batch_id(batch_id) != batch_id) {
    return std::unexpected(CommandError::make_recoverable(
        "invalid_batch_id", "The batch identifier contains unsupported path characters."));
  }
  const Path folder = batches_root / std::string(batch_id);
  auto session = read_batch_json_file(ports.file_system, folder / records::kBatchSessionFileName);
  if (!session) return session;
  if (auto valid = records::validate_batch_session(batch_path_text(batches_root), *session); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  if (entry_type(ports.file_system, folder / records::kBatchLedgerFileName) == platform::FileType::regular) {
    auto ledger = read_batch_ledger(ports, *session);
    if (!ledger) return std::unexpected(std::move(ledger.error()));
    session = std::move(ledger->session);
  }
  if (session->batch_id != batch_id) {
    return std::unexpected(CommandError::make_recoverable("batch_id_mismatch",
                                                          "The batch folder does not match its session identifier."));
  }
  return session;
}

}  // namespace kestrum::application
