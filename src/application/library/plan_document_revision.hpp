// The revision protocol shared by recipe and project saves: without an id a new document
// ("{prefix}" and 32 hex digits, revision 1, created now; an expected revision sent with it
// means nothing); with one, the id rule, an expected revision that equals the stored one, and
// the next revision (saturating) with the stored creation time. An existing document is
// checked against the stored one inside the store's save, under its lock, so the check and
// the write are never split.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "application/library/library_files.hpp"
#include "domain/library/document_id.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application {

struct DocumentRevision {
  std::string id;
  std::uint64_t revision = 1;
  std::uint64_t created_at_ms = 0;
};

struct RevisionWords {
  const LibraryKind& kind;
  std::string_view new_id_prefix;
  model::CommandError id_invalid;
  std::string_view revision_required;  // "Saving an existing recipe requires its current revision."
};

// A save request's way into the store: a new document's revision, or the expected revision
// an existing one is saved against.
using SaveTarget = std::variant<DocumentRevision, std::uint64_t>;

// The id rule of an existing document is the store's, applied once where it finds the
// document; only a request that can never be saved is refused here, as the id rule would
// refuse it first.
inline std::expected<SaveTarget, model::CommandError> plan_save_target(
    const RevisionWords& words, const std::optional<std::string>& id,
    const std::optional<std::uint64_t>& expected_revision, std::uint64_t now, platform::UuidSource& uuids) {
  if (!id) {
    return DocumentRevision{std::string(words.new_id_prefix) + platform::uuid_simple_hex(uuids.new_v4()), 1, now};
  }
  if (expected_revision) return *expected_revision;
  if (!domain::is_valid_document_id(*id)) return std::unexpected(words.id_invalid);
  return std::unexpected(
      model::CommandError{words.kind.code("_revision_required"), std::string(words.revision_required)});
}

// The revision after the stored document's, which must be the expected one.
template <class Document>
std::expected<DocumentRevision, model::CommandError> next_document_revision(const RevisionWords& words,
                                                                           std::string_view id,
                                                                           const Document& stored,
                                                                           std::uint64_t expected) {
  if (stored.schema_version != words.kind.document.supported_version) {
    return std::unexpected(schema_unsupported_error(words.kind, stored.draft.name, stored.schema_version));
  }
  if (stored.revision != expected) return std::unexpected(revision_conflict_error(words.kind, id, expected, stored.revision));
  const std::uint64_t next = expected == std::numeric_limits<std::uint64_t>::max() ? expected : expected + 1;
  return DocumentRevision{std::string(id), next, stored.created_at_ms};
}

}  // namespace kestrum::application
