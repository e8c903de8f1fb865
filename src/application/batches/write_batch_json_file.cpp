// A session file ("batch_session.json", or the "active_batch.json" marker) in its pretty form
// with one final line feed, committed durably under the caller's kind.
#include "application/batches/batch_files.hpp"
#include "application/batches/kept_batch_texts.hpp"
#include "records/batch.hpp"

namespace kestrum::application {

// Commits one session under a path and kind chosen by the caller, by one of two routes. The plain
// route serializes the whole session into a single text; the other asks the kept texts for the
// file in parts and falls back to the plain route when they are not ready for this ledger. Either
// way a text that cannot be made returns its error before the commit is attempted.
std::expected<void, CommandError> write_batch_json_file(const platform::DurablePorts& ports, const Path& path,
                                                        const model::BatchSessionInfo& session,
                                                        std::string_view kind, BatchFileWrite mode) {
  auto text = records::batch_file_text(session, kind);
  if (!text) return std::unexpected(std::move(text.error()));
  return commit_batch_file(ports, path, *text, kind, mode);
}

std::expected<void, CommandError> write_batch_json_file(const platform::DurablePorts& ports, const Path& path,
                                                        model::BatchLedger& ledger, std::string_view kind,
                                                        KeptBatchTexts& kept) {
  auto ready = kept.ready_for(ledger);
  if (!ready) return std::unexpected(std::move(ready.error()));
  // Not ready is no failure: the file is then built in full from the ledger's session.
  if (!*ready) return write_batch_json_file(ports, path, ledger.session, kind);
  BatchFileParts parts;
  if (auto made = kept.session_parts(ledger.session, kind, parts); !made) return made;
  return commit_batch_file(ports, path, parts.parts(), kind);
}

}  // namespace kestrum::application
