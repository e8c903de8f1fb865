// The window icon built into the program: a blue rounded square on a clear background with the
// white letter and the white viewfinder corner marks.
#include <gtest/gtest.h>

#include <array>

#include "shell/window_icon.hpp"

namespace kestrum::shell {
namespace {

// Reads one pixel as red, green, blue, alpha. Both coordinates must lie from 0 to kWindowIconSize
// - 1: nothing checks them, and an x equal to the size would land on the next row's first pixel.
std::array<int, 4> pixel(int x, int y) {
  const auto rgba = window_icon_rgba();
  // Rows follow one another from the top, four bytes a pixel, so (16, 2) starts at byte (2 *
  // kWindowIconSize + 16) * 4.
  const std::size_t at = (static_cast<std::size_t>(y) * kWindowIconSize + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST(WindowIcon, TheTileTheLetterAndTheMarksSitWhereTheArtworkPutsThem) {
  // Colour must be zero too, not alpha alone.
  const std::array<int, 4> clear{0, 0, 0, 0};
  const std::array<int, 4> blue{0x1f, 0x6f, 0xeb, 255};
  const std::array<int, 4> white{255, 255, 255, 255};
  struct Case {
    const char* where;
    int x, y;
    std::array<int, 4> rgba;
  };
  // The marks mirror each other, 5 + 26 = 31 on either axis.
  const Case cases[] = {
      {"outside the rounded corner", 0, 0, clear},         {"outside the rounded corner", 31, 31, clear},
      {"the tile's edge", 16, 2, blue},                     {"the tile beside the letter", 8, 16, blue},
      {"the letter's stem", 12, 16, white},                 {"the letter's upper stroke", 19, 11, white},
      {"the letter's lower stroke", 19, 21, white},         {"between the strokes", 21, 16, blue},
      {"the top-left mark", 5, 5, white},                   {"the top-right mark", 26, 5, white},
      {"the bottom-left mark", 5, 26, white},               {"the bottom-right mark", 26, 26, white},
  };
  // The match is exact, so a sampled point has to avoid blended edges.
  for (const Case& c : cases) EXPECT_EQ(pixel(c.x, c.y), c.rgba) << c.where << " at " << c.x << ", " << c.y;
}

}  // namespace
}  // namespace kestrum::shell
