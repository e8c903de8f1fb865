// The order of the recipe and project lists: newest `updatedAtMs` first, then `name` by its
// UTF-8 bytes ("Beta" before "alpha", "Alp" before "Alpha"); entries equal in both keep the
// order they came in. Unreadable entries (time 0) end up last, by folder name.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace kestrum::domain {

template <class Summary>
void sort_in_list_order(std::vector<Summary>& summaries) {
  std::ranges::stable_sort(summaries, [](const Summary& a, const Summary& b) {
    if (a.updated_at_ms != b.updated_at_ms) return a.updated_at_ms > b.updated_at_ms;
    // char_traits<char> compares as unsigned char: byte order, shorter first on a common prefix.
    return std::string_view(a.name) < std::string_view(b.name);
  });
}

}  // namespace kestrum::domain
