// Listing a library: every folder under the root in byte order of names, repaired first, then
// read whole and summarised; a folder without a document file is left out, and one that cannot
// be repaired or read is listed as unreadable (by its folder name) with a line on standard
// error, so one broken folder never hides the others. Only a root or an entry that cannot be
// read fails the listing. The result is in list order.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "application/library/library_files.hpp"
#include "application/library/recover_document_save.hpp"
#include "domain/library/list_order.hpp"

namespace kestrum::application {

// `read(fs, file)` reads and judges a file, `read_text(text, file)` judges text already read
// as `read` would.
template <class Document, class Summary, class Read, class ReadText, class Summarize, class Unreadable>
std::expected<std::vector<Summary>, model::CommandError> list_library(const LibraryFiles& library,
                                                                     const LibraryKind& kind, Read read,
                                                                     ReadText read_text, Summarize summarize,
                                                                     Unreadable unreadable) {
  platform::FileSystem& fs = library.file_system();
  std::vector<Summary> summaries;
  if (!fs.stat(library.root)) return summaries;
  auto folders = list_document_folders(fs, library.root);
  if (!folders) {
    if (folders.error().where == FolderListingFailure::Where::listing) {
      return std::unexpected(step_error(kind.code("_list_failed"), "read " + std::string(kind.word()) + " directory",
                                        library.root, folders.error().error));
    }
    return std::unexpected(model::CommandError{
        kind.code("_list_failed"),
        "Unable to read an entry in '" + shown(library.root) + "': " + folders.error().error.message});
  }
  for (const FolderEntry& folder : *folders) {
    const Path file = folder.path / kind.file_name;
    std::expected<Document, model::CommandError> document = std::unexpected(model::CommandError{});
    // A document that opens as a regular file has no save to recover and nothing to skip, so
    // the read is the only look the usual folder takes; any other answer is judged afresh
    // below, as if the read had not been tried.
    if (auto bytes = fs.read_file(file); bytes) {
      document = read_text(*bytes, file);
    } else if (auto status = fs.stat(file); status) {
      // A folder whose document is there has no save to recover, so one look serves both.
      if (status->type != platform::FileType::regular) continue;
      document = read(fs, file);
    } else if (auto recovered = recover_document_save(fs, file, kind); !recovered) {
      document = std::unexpected(std::move(recovered.error()));
    } else if (!is_regular_file(fs, file)) {
      continue;
    } else {
      document = read(fs, file);
    }
    if (document) {
      summaries.push_back(summarize(*document));
      continue;
    }
    library.report_unreadable("Unreadable " + std::string(kind.noun()) + " '" + shown(file) +
                              "': " + document.error().message);
    summaries.push_back(unreadable(shown(Path(folder.name))));
  }
  domain::sort_in_list_order(summaries);
  return summaries;
}

}  // namespace kestrum::application
