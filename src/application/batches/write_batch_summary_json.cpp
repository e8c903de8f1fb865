// "batch_summary.json": the session's identity, counts and automatic measurement summary
// without its recipe binding, exports or run items. Never read back.
#include "application/batches/batch_files.hpp"
#include "records/batch.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_batch_summary_json(const platform::DurablePorts& ports, const Path& path,
                                                           const model::BatchSessionInfo& session,
                                                           BatchFileWrite mode) {
  auto text = records::batch_file_text(records::make_batch_summary_document(session),
                                       records::kBatchSummaryCommitKind);
  if (!text) return std::unexpected(std::move(text.error()));
  return commit_batch_file(ports, path, *text, records::kBatchSummaryCommitKind, mode);
}

}  // namespace kestrum::application
