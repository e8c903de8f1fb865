// The preview evidence store: insertion with eviction of the oldest, lookups by identity.
#include "app/frame_source/evidence_store.hpp"

namespace kestrum::app {

// Keeps recent preview frames under fresh identities, with the mutex held for each whole call;
// registering a ninth frame drops the first.
std::string PreviewEvidenceStore::register_frame(PreviewFrame frame) {
  std::lock_guard lock(mutex_);
  std::string identity = platform::uuid_simple_hex(uuids_->new_v4());
  push_bounded(entries_, Entry{identity, std::move(frame)});
  return identity;
}

// Returns a copy made under the lock, so a later eviction or clear() cannot affect the frame the
// caller holds.
std::optional<PreviewFrame> PreviewEvidenceStore::find(const std::string& identity) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_) {
    if (entry.identity == identity) return entry.frame;
  }
  return std::nullopt;
}

void PreviewEvidenceStore::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::size_t PreviewEvidenceStore::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace kestrum::app
