/*
 * Tests length first, then compares characters with explicit ASCII ranges, so the locale has no
 * influence and UTF-8 multibyte characters fail.
 */
#include "domain/library/document_id.hpp"

#include <algorithm>

namespace kestrum::domain {

bool is_valid_document_id(std::string_view id) {
  if (id.empty() || id.size() > kMaximumDocumentIdLength) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

}  // namespace kestrum::domain
