// Envelopes of the stored documents ("recipe.json", "project.json"): the text is read straight
// into the record when it can be, else parsed, passed through the schemaVersion gate and read
// in the owned-value form, which answers every refusal; the file form is
// the pretty text followed by one line feed. Refusals are recoverable CommandErrors with the
// document's own codes and texts; the file is never touched here.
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
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/read_error.hpp"
#include "json/text_input.hpp"
#include "json/text_reader.hpp"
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
model::CommandError document_invalid_error(const DocumentKind& kind, std::string_view path,
                                          const json::ReadError& error);

// Parses the text and checks its top-level "schemaVersion": a non-negative JSON integer
// equal to the supported version. Gives the parsed value for the record reader.
std::expected<json::Value, model::CommandError> parse_versioned_document(std::string_view bytes,
                                                                        const DocumentKind& kind,
                                                                        std::string_view path);

// The document read through a parsed value: every text gets its answer, the refusals worded
// as the file's reader words them (the gate's before any record error).
template <class T>
std::expected<T, model::CommandError> read_document_text_through_value(std::string_view bytes,
                                                                      const DocumentKind& kind,
                                                                      std::string_view path) {
  auto value = parse_versioned_document(bytes, kind, path);
  if (!value) return std::unexpected(std::move(value.error()));
  auto document = from_owned_value<T>(std::move(*value));
  if (!document) return std::unexpected(document_invalid_error(kind, path, document.error()));
  return std::move(*document);
}

// The document read straight from its text, without a value tree, or none: for a text that is
// one object in which no record repeats a member, whose values all read at the first try and
// whose schemaVersion is the supported one. What this reads, the value path reads equal: a
// repeated member (whose later occurrence the parsed object keeps) gives none, skipped values
// are parsed, so a text json::parse refuses never reads, and the version is a record field
// read as an unsigned integer, which 1.0, -1, "1" and null are not.
template <class T>
std::optional<T> read_document_text_directly(std::string_view bytes, const DocumentKind& kind) {
  // Without a version field the gate can only be passed through the value.
  if constexpr (!requires(T document) { document.schema_version; }) return std::nullopt;
  json::SliceInput input(bytes);
  json::TextReader<json::SliceInput> reader(input);
  reader.parse_skipped_values();
  if (reader.skip_whitespace() != '{') return std::nullopt;
  T document;
  if (!read_text(reader, document) || !reader.end()) return std::nullopt;
  if constexpr (requires(T document) { document.schema_version; }) {
    if (document.schema_version != kind.supported_version) return std::nullopt;
  }
  return document;
}

// Straight from the text when it reads there, else through the value, which answers every
// text that does not: the same document or the same refusal either way.
template <class T>
std::expected<T, model::CommandError> read_document_text(std::string_view bytes, const DocumentKind& kind,
                                                        std::string_view path) {
  if (auto document = read_document_text_directly<T>(bytes, kind)) return std::move(*document);
  return read_document_text_through_value<T>(bytes, kind, path);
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
model::CommandError document_write_error(const DocumentKind& kind, std::string_view document_name,
                                        std::string_view temporary_path,
                                        const DocumentWriteFailure& failure);

// Import comparison: equal as JSON values (key order plays no part; every member counts,
// revision and times included).
template <class T>
bool same_document(const T& a, const T& b) {
  return to_value(a) == to_value(b);
}

}  // namespace kestrum::records
