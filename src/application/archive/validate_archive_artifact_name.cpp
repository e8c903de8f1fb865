#include "application/archive/validate_archive_artifact_name.hpp"

#include "application/archive/archive_error.hpp"
#include "application/archive/result_manifest_texts.hpp"
#include "base/utf8.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> validate_archive_artifact_name(std::string_view name) {
  // Bytes that are not UTF-8 could not have come from a manifest and never name an artifact.
  bool plain = !name.empty() && name.front() != '.' && base::is_valid_utf8(name);
  for (std::string_view rest = name; plain && !rest.empty();) {
    const base::Utf8CodePoint c = base::decode_utf8_front(rest);
    rest.remove_prefix(c.length);
    plain = c.value >= 0x20 && !(c.value >= 0x7F && c.value <= 0x9F) && c.value != '/' && c.value != ':' &&
            c.value != '\\';
  }
  if (!plain) return std::unexpected(archive_invalid_error(kArchiveArtifactNameMessage));
  return {};
}

}  // namespace kestrum::application
