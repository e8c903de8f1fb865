// The preview evidence store and evidence identities. An identity that cannot be drawn from
// the random source is never made up from something predictable: the process stops drawing
// and aborts, as an exhausted allocation would.
#include "app/preview/evidence_store.hpp"

#include <openssl/rand.h>

#include <cstdlib>

namespace kestrum::app {

std::array<std::uint8_t, 16> system_random_bytes() {
  std::array<std::uint8_t, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) std::abort();
  return bytes;
}

std::string evidence_identity_from(std::array<std::uint8_t, 16> bytes) {
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (std::uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

std::string PreviewEvidenceStore::register_frame(PreviewFrame frame) {
  std::string identity = evidence_identity_from(random_());
  std::lock_guard lock(mutex_);
  push_bounded(entries_, Entry{identity, std::move(frame)});
  return identity;
}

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
