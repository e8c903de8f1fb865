// The members of a JSON object text, each with the bytes of its value as they stand in the
// text, for a caller that hands a member on as text to be read where it is used instead of
// building its value here. The whole text is read as json::parse reads it, and a text it
// refuses is refused with the same error at the same position.
//
// Usage:
//   auto members = json::read_raw_members(line);     // one pass, no value tree
//   if (!members) refuse(members.error().display());
//   if (const json::RawMember* args = json::find_raw_member(**members, "args")) use(args->text);
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/read_error.hpp"

namespace kestrum::json {

struct RawMember {
  std::string key;        // decoded
  std::string_view text;  // the value, from its first byte to its last, blanks around it left out
};

// The members in text order, repeated keys kept; none for a valid text that is not an object.
std::expected<std::optional<std::vector<RawMember>>, ReadError> read_raw_members(std::string_view text);

// The member of `key`: of a repeated key the later one, the one json::parse keeps. None when
// absent.
const RawMember* find_raw_member(const std::vector<RawMember>& members, std::string_view key);

}  // namespace kestrum::json
