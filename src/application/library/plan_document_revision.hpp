// The revision protocol shared by recipe and project saves: without an id a new document
// ("{prefix}" and 32 hex digits, revision 1, created now; an expected revision sent with it
// means nothing); with one, the id rule, an expected revision that equals the stored one, and
// the next revision (saturating) with the stored creation time. The store compares again under
// its lock when it saves.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>

#include "application/library/library_files.hpp"
#include "domain/library/document_id.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application {

struct DocumentRevision {
  std::string id;
  std::uint64_t revision = 1;
  std::uint64_t created_at_ms = 0;
  std::optional<std::uint64_t> expected_revision;  // what the store's save is called with
};

struct RevisionWords {
  const LibraryKind& kind;
  std::string_view new_id_prefix;
  model::ErrorRecord id_invalid;
  std::string_view revision_required;  // "Saving an existing recipe requires its current revision."
};

template <class Store>
std::expected<DocumentRevision, model::ErrorRecord> plan_document_revision(
    Store& store, const RevisionWords& words, const std::optional<std::string>& id,
    const std::optional<std::uint64_t>& expected_revision, std::uint64_t now, platform::UuidSource& uuids) {
  if (!id) {
    return DocumentRevision{std::string(words.new_id_prefix) + platform::uuid_simple_hex(uuids.new_v4()), 1, now, {}};
  }
  if (!domain::is_valid_document_id(*id)) return std::unexpected(words.id_invalid);
  if (!expected_revision) {
    return std::unexpected(
        model::ErrorRecord{words.kind.code("_revision_required"), std::string(words.revision_required)});
  }
  auto stored = store.load(*id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (stored->schema_version != words.kind.document.supported_version) {
    return std::unexpected(schema_unsupported_error(words.kind, stored->draft.name, stored->schema_version));
  }
  const std::uint64_t expected = *expected_revision;
  if (stored->revision != expected) {
    return std::unexpected(revision_conflict_error(words.kind, *id, expected, stored->revision));
  }
  const std::uint64_t next = expected == std::numeric_limits<std::uint64_t>::max() ? expected : expected + 1;
  return DocumentRevision{*id, next, stored->created_at_ms, expected};
}

}  // namespace kestrum::application
