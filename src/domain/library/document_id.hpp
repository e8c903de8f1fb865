// The identifier rule of recipes and projects, tested before an id reaches a path: 1 to 96
// characters, each an ASCII letter, an ASCII digit, "-" or "_" (no dot, no separator, nothing
// outside ASCII). New ids are a prefix and the 32 hex digits of a random version-4 UUID.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrum::domain {

inline constexpr std::size_t kMaximumDocumentIdLength = 96;
inline constexpr std::string_view kNewRecipeIdPrefix = "recipe-";
inline constexpr std::string_view kNewProjectIdPrefix = "project-";

bool is_valid_document_id(std::string_view id);

}  // namespace kestrum::domain
