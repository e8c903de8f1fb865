// A session file ("batch_session.json", or the "active_batch.json" marker) in its pretty form
// with one final line feed, committed durably under the caller's kind.
#include "application/batches/batch_files.hpp"
#include "platform/durable_file.hpp"
#include "records/batch.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_batch_json_file(const platform::DurablePorts& ports, const Path& path,
                                                        const model::BatchSessionInfo& session,
                                                        std::string_view kind) {
  auto text = records::batch_file_text(session, kind);
  if (!text) return std::unexpected(std::move(text.error()));
  return platform::commit_file_durably(ports, path, *text, kind);
}

}  // namespace kestrum::application
