// Envelopes of the stored documents ("recipe.json", "project.json"): the text is parsed,
// passes the schemaVersion gate and is then read in the owned-value form; the file form is
// the pretty text followed by one line feed. Refusals are ErrorRecords with the document's
// own codes and texts; the file is never touched here.
//
// Usage (recipe and project libraries):
//   auto doc = records::read_document_text<model::RecipeDocument>(bytes, records::kRecipeDocument, path);
//   json::FileOutput out(fd);
//   auto written = records::write_document_file(doc, out);        // pretty, "\n", flush
//   if (!written) return records::document_write_error(records::kRecipeDocument,
//                                                      doc.draft.name, temp_path, written.error());
//   // then fsync(fd) and publish
//   bool same = records::same_document(imported, stored);      // import: JSON value equality
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "json/read_error.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/command_error.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// The words a document kind puts into its codes and messages.
struct DocumentKind {
  std::string_view noun;       // "Recipe": "Recipe file '…'"
  std::string_view code_word;  // "recipe": "recipe_json_invalid", "Unable to serialize recipe '…'"
  std::uint64_t supported_version;
};

inline constexpr DocumentKind kRecipeDocument{"Recipe", "recipe", 1};
inline constexpr DocumentKind kProjectDocument{"Project", "project", 1};

// "{code}_json_invalid" with "{Noun} file '{path}' is invalid: {error}"; a syntax error
// carries its line and column, a record error none.
model::ErrorRecord document_invalid_error(const DocumentKind& kind, std::string_view path,
                                          const json::ReadError& error);

// Parses the text and checks its top-level "schemaVersion": a non-negative JSON integer
// equal to the supported version. Gives the parsed value for the record reader.
std::expected<json::Value, model::ErrorRecord> parse_versioned_document(std::string_view bytes,
                                                                        const DocumentKind& kind,
                                                                        std::string_view path);

template <class T>
std::expected<T, model::ErrorRecord> read_document_text(std::string_view bytes, const DocumentKind& kind,
                                                        std::string_view path) {
  auto value = parse_versioned_document(bytes, kind, path);
  if (!value) return std::unexpected(std::move(value.error()));
  auto document = from_owned_value<T>(std::move(*value));
  if (!document) return std::unexpected(document_invalid_error(kind, path, document.error()));
  return std::move(*document);
}

// The document file's bytes in memory: pretty text and one line feed.
template <class T>
std::expected<std::string, WriteError> document_file_text(const T& document,
                                                          NonFiniteFloats non_finite = NonFiniteFloats::refuse) {
  auto text = to_json_pretty(document, non_finite);
  if (!text) return std::unexpected(std::move(text.error()));
  text->push_back('\n');
  return std::move(*text);
}

// Where writing a document file failed: while the document text went out (also a file
// error surfacing when the buffer spills), at the final line feed, or at the flush.
enum class DocumentWriteStep : std::uint8_t { Serialize, Finish, Flush };

struct DocumentWriteFailure {
  DocumentWriteStep step = DocumentWriteStep::Serialize;
  std::string message;
  friend bool operator==(const DocumentWriteFailure&, const DocumentWriteFailure&) = default;
};

template <class T>
std::expected<void, DocumentWriteFailure> write_document_file(const T& document, json::FileOutput& file) {
  json::PrettyFileWriter writer(file);
  if (auto written = write_json_pretty_file(document, writer); !written) {
    return std::unexpected(DocumentWriteFailure{DocumentWriteStep::Serialize, written.error().message});
  }
  file.put('\n');
  if (const std::string* error = file.error()) {
    return std::unexpected(DocumentWriteFailure{DocumentWriteStep::Finish, *error});
  }
  if (auto flushed = file.flush(); !flushed) {
    return std::unexpected(DocumentWriteFailure{DocumentWriteStep::Flush, flushed.error().message});
  }
  return {};
}

// Serialize: "{code}_json_write_failed", "Unable to serialize {code} '{name}': {error}";
// Finish and Flush: "{code}_write_failed", "Unable to {finish|flush} temporary file
// '{path}': {error}".
model::ErrorRecord document_write_error(const DocumentKind& kind, std::string_view document_name,
                                        std::string_view temporary_path,
                                        const DocumentWriteFailure& failure);

// Import comparison: equal as JSON values (key order plays no part; every member counts,
// revision and times included).
template <class T>
bool same_document(const T& a, const T& b) {
  return to_value(a) == to_value(b);
}

}  // namespace kestrum::records
