// The schemaVersion gate and the codes and messages of the stored document envelopes.
// Nothing of a document is read before its version passed; a refusal never changes a file.
#include "records/document.hpp"

#include "json/parse.hpp"

namespace kestrum::records {

namespace {

// Decides whether the text of a stored document may go on to the record reader, and words the
// errors for failed reads and writes. The helpers put a kind's own words into each code and
// message, so recipes and projects share one wording. The checks run in a fixed order, syntax,
// then presence of a version, then its value, and the first to fail gives the answer.
std::string code(const DocumentKind& kind, std::string_view suffix) {
  std::string text(kind.code_word);
  text += suffix;
  return text;
}

std::string file_prefix(const DocumentKind& kind, std::string_view path) {
  std::string text(kind.noun);
  text += " file '";
  text += path;
  text += "'";
  return text;
}

}  // namespace

model::CommandError document_invalid_error(const DocumentKind& kind, std::string_view path,
                                          const json::ReadError& error) {
  return {code(kind, "_json_invalid"), file_prefix(kind, path) + " is invalid: " + error.display()};
}

std::expected<json::Value, model::CommandError> parse_versioned_document(std::string_view bytes,
                                                                        const DocumentKind& kind,
                                                                        std::string_view path) {
  auto value = json::parse(bytes);
  if (!value) return std::unexpected(document_invalid_error(kind, path, value.error()));
  // A root that is no object, such as [1], leaves this null and is refused like a missing member.
  // Otherwise the pointer looks into the parsed value, so it must not be used once that value is
  // moved out.
  const json::Value* version = value->is_object() ? value->as_object().find("schemaVersion") : nullptr;
  // Only a non-negative integer literal counts: 1.0, -1, "1" and null are no version.
  if (version == nullptr || !version->is_unsigned()) {
    return std::unexpected(model::CommandError{
        code(kind, "_json_invalid"),
        file_prefix(kind, path) + " does not declare a numeric schemaVersion."});
  }
  // Equality, not a minimum: with a supported version of 1, both 0 and 2 are refused, under a code
  // of their own.
  if (version->as_unsigned() != kind.supported_version) {
    return std::unexpected(model::CommandError{
        code(kind, "_schema_unsupported"),
        file_prefix(kind, path) + " uses schema version " + std::to_string(version->as_unsigned()) +
            ", but this application supports version " + std::to_string(kind.supported_version) +
            ". The file was left unchanged."});
  }
  return std::move(*value);
}

model::CommandError document_write_error(const DocumentKind& kind, std::string_view document_name,
                                        std::string_view temporary_path,
                                        const DocumentWriteFailure& failure) {
  if (failure.step == DocumentWriteStep::Serialize) {
    std::string message = "Unable to serialize ";
    message += kind.code_word;
    message += " '";
    message += document_name;
    message += "': ";
    message += failure.message;
    return {code(kind, "_json_write_failed"), std::move(message)};
  }
  std::string message = "Unable to ";
  // Serialize has returned above, so this picks between Finish and Flush; a step added to the
  // enumeration would be worded "flush" here.
  message += failure.step == DocumentWriteStep::Finish ? "finish" : "flush";
  message += " temporary file '";
  message += temporary_path;
  message += "': ";
  message += failure.message;
  return {code(kind, "_write_failed"), std::move(message)};
}

}  // namespace kestrum::records
