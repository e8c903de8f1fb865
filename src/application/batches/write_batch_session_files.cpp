// The five projections of a ledger, in a fixed order, each text built just before its file
// is written; the first failure stops the pass and the files before it keep their new text.
#include <utility>

#include "application/batches/batch_csv.hpp"
#include "application/batches/batch_files.hpp"
#include "application/batches/kept_batch_texts.hpp"
#include "base/csv_report_row.hpp"
#include "platform/create_directories.hpp"
#include "records/batch.hpp"

namespace kestrum::application {
namespace {

// The pass itself; the session file and the two run exports are committed by the callers,
// each text made when its file's turn comes.
template <class WriteSession, class WriteRunsCsv, class WriteToolResultsCsv>
std::expected<void, CommandError> write_projections(const platform::DurablePorts& ports,
                                                    const model::BatchSessionInfo& session, BatchFileWrite mode,
                                                    WriteSession write_session, WriteRunsCsv write_runs_csv,
                                                    WriteToolResultsCsv write_tool_results_csv) {
  const Path folder(session.output_folder);
  // The writers below put their files directly into this folder, so it is made first; if that
  // fails, no projection is attempted.
  if (auto made = platform::create_directories(ports.file_system, folder); !made) {
    return std::unexpected(batch_directory_failed(kBatchOutputDirectory, folder, made.error()));
  }
  if (auto done = write_session(folder / records::kBatchSessionFileName); !done) return done;
  // Both summaries depend on the session alone, not on the runs, so they are built here for both
  // kinds of pass. The mode given to this function reaches only these two files; the callbacks
  // decide for their own.
  if (auto done = write_batch_summary_json(ports, folder / records::kBatchSummaryFileName, session, mode); !done) {
    return done;
  }
  if (auto done = write_batch_csv_file(ports, folder / records::kBatchSummaryCsvFileName,
                                       build_batch_summary_csv(session), "batch_summary_csv", mode);
      !done) {
    return done;
  }
  if (auto done = write_runs_csv(folder / records::kBatchRunsCsvFileName); !done) return done;
  // The tool results come last, so an error in building their text is met after the other four
  // files have been handled.
  return write_tool_results_csv(folder / records::kBatchToolResultsCsvFileName);
}

// Shared by the full pass and the kept-text pass, so an export is committed under the same kind
// whichever of them writes it.
constexpr std::string_view kRunsCsvKind = "batch_runs_csv";
constexpr std::string_view kToolResultsCsvKind = "batch_tool_results_csv";

}  // namespace

// Writes the three projections that a session can supply without its ledger, in the same order as
// the full pass. The folder comes from the caller rather than from the session's own output
// folder, and it is not created here, so it must already exist. The runs and tool results exports
// are left as they are.
std::expected<void, CommandError> write_batch_session_and_summary(const platform::DurablePorts& ports,
                                                                  const Path& folder,
                                                                  const model::BatchSessionInfo& session,
                                                                  BatchFileWrite mode) {
  if (auto done = write_batch_json_file(ports, folder / records::kBatchSessionFileName, session,
                                        records::kBatchSessionCommitKind, mode);
      !done) {
    return done;
  }
  if (auto done = write_batch_summary_json(ports, folder / records::kBatchSummaryFileName, session, mode); !done) {
    return done;
  }
  return write_batch_csv_file(ports, folder / records::kBatchSummaryCsvFileName, build_batch_summary_csv(session),
                              "batch_summary_csv", mode);
}

// Builds every text from the ledger as it stands. The callbacks capture by reference, which holds
// because the pass calls them before it returns.
std::expected<void, CommandError> write_batch_session_files(const platform::DurablePorts& ports,
                                                            const model::BatchLedger& ledger, BatchFileWrite mode) {
  return write_projections(
      ports, ledger.session, mode,
      [&](const Path& path) {
        return write_batch_json_file(ports, path, ledger.session, records::kBatchSessionCommitKind, mode);
      },
      [&](const Path& path) { return write_batch_csv_file(ports, path, build_batch_runs_csv(ledger), kRunsCsvKind, mode); },
      [&](const Path& path) -> std::expected<void, CommandError> {
        // Unlike the runs export, this text can fail to build; its error is passed on before the
        // file is touched.
        auto text = build_batch_tool_results_csv(ledger);
        if (!text) return std::unexpected(std::move(text.error()));
        return write_batch_csv_file(ports, path, *text, kToolResultsCsvKind, mode);
      });
}

// Gives the path, kind and text of each projection without writing anything. Each text carries its
// own error, so one that cannot be built does not stop the others, whereas the write pass ends at
// its first failure. The order is that of the write pass.
std::vector<BatchProjection> batch_projections(const model::BatchLedger& ledger) {
  const Path folder(ledger.session.output_folder);
  std::vector<BatchProjection> projections;
  projections.reserve(5);
  projections.push_back({folder / records::kBatchSessionFileName, records::kBatchSessionCommitKind,
                         records::batch_file_text(ledger.session, records::kBatchSessionCommitKind)});
  projections.push_back({folder / records::kBatchSummaryFileName, records::kBatchSummaryCommitKind,
                         records::batch_file_text(records::make_batch_summary_document(ledger.session),
                                                  records::kBatchSummaryCommitKind)});
  // The byte order mark is added here because write_batch_csv_file adds it when writing; without
  // it the text would differ from the file's bytes by those three leading bytes.
  projections.push_back({folder / records::kBatchSummaryCsvFileName, "batch_summary_csv",
                         base::prepend_utf8_bom(build_batch_summary_csv(ledger.session))});
  projections.push_back({folder / records::kBatchRunsCsvFileName, "batch_runs_csv",
                         base::prepend_utf8_bom(build_batch_runs_csv(ledger))});
  auto tools = build_batch_tool_results_csv(ledger);
  // The error stays in this entry, so the list still has five entries when the tool results cannot
  // be built.
  projections.push_back({folder / records::kBatchToolResultsCsvFileName, "batch_tool_results_csv",
                         tools ? std::expected<std::string, CommandError>(base::prepend_utf8_bom(*tools))
                               : std::unexpected(std::move(tools.error()))});
  return projections;
}

// The same pass with the session file and both run exports taken from the kept texts. Readiness is
// settled once, before the first file, so a single pass never mixes kept texts with fully built
// ones for these three.
std::expected<void, CommandError> write_batch_session_files(const platform::DurablePorts& ports,
                                                            model::BatchLedger& ledger, KeptBatchTexts& kept) {
  auto ready = kept.ready_for(ledger);
  if (!ready) return std::unexpected(std::move(ready.error()));
  if (!*ready) return write_batch_session_files(ports, std::as_const(ledger));
  // The mode applies to the two summaries, which are still built in full; the callbacks commit
  // their parts without passing a mode.
  return write_projections(
      ports, ledger.session, BatchFileWrite::always,
      [&](const Path& path) -> std::expected<void, CommandError> {
        BatchFileParts parts;
        if (auto made = kept.session_parts(ledger.session, records::kBatchSessionCommitKind, parts); !made) return made;
        return commit_batch_file(ports, path, parts.parts(), records::kBatchSessionCommitKind);
      },
      [&](const Path& path) {
        // Each callback starts with empty parts of its own, so nothing from one file can run into
        // the next, and they live until the commit has returned.
        BatchFileParts parts;
        kept.runs_csv_parts(parts);
        // This commit does not go through write_batch_csv_file, so no byte order mark is added at
        // this point: the parts are written just as the kept texts deliver them.
        return commit_batch_file(ports, path, parts.parts(), kRunsCsvKind);
      },
      [&](const Path& path) -> std::expected<void, CommandError> {
        BatchFileParts parts;
        // Parts that cannot be made end the pass here, before this file is committed; the four
        // files before it have already been handled.
        if (auto made = kept.tool_results_csv_parts(parts); !made) return made;
        return commit_batch_file(ports, path, parts.parts(), kToolResultsCsvKind);
      });
}

}  // namespace kestrum::application
