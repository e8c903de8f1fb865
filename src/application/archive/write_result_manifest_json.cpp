/*
 * Serializes a manifest to text and commits that text to the given path, with `kind` naming the
 * manifest both in the serialization error and to the commit.
 */
#include "application/archive/write_result_manifest_json.hpp"

#include <string>

#include "platform/durable_file.hpp"
#include "records/document.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> write_result_manifest_json(const platform::DurablePorts& ports,
                                                                    const platform::Path& path,
                                                                    const model::Manifest& manifest,
                                                                    std::string_view kind) {
  // The whole text exists before the commit starts, so a serialization failure returns without
  // touching the file at the path.
  auto text = records::document_file_text(manifest);
  if (!text) {
    return std::unexpected(model::CommandError::make_unrecoverable(
        "workflow_output_json_failed", "Unable to serialize " + std::string(kind) + ": " + text.error().message));
  }
  return platform::commit_file_durably(ports, path, std::string_view(*text), kind);
}

}  // namespace kestrum::application
