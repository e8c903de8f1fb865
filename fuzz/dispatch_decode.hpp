// The decoding of the dispatch fuzz target, split into parts that are translation units of
// their own: instantiating the readers of every argument record in one unit takes minutes,
// side by side the parts take a fraction of that.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/value.hpp"

namespace kestrum::fuzz {

inline constexpr std::size_t kDecodeParts = 4;

// Decodes `payload` as the arguments of `name` and checks the outcome, when the command lies
// in part `Part` of the list; does nothing otherwise.
template <std::size_t Part>
void decode_in_part(std::string_view name, const json::Value& payload);

}  // namespace kestrum::fuzz
