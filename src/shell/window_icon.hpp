// The window icon built into the program: 32 × 32 pixels of straight 8-bit RGBA, rows from
// the top, drawn at build time by tools/make_icons.cpp from the same artwork as the
// installed icons.
#pragma once

#include <cstddef>
#include <span>

namespace kestrum::shell {

inline constexpr int kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

std::span<const unsigned char, kWindowIconBytes> window_icon_rgba();

}  // namespace kestrum::shell
