// The fixed prologue and epilogue of an Adobe-Identity-UCS CMap around bfchar blocks.
#include "pdf/to_unicode_cmap.hpp"

#include <algorithm>
#include <string_view>

#include "base/hex.hpp"

namespace kestrum::pdf {

namespace {

constexpr std::string_view kPrologue =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\n"
    "endcodespacerange\n";
constexpr std::string_view kEpilogue = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
// The CMap format allows at most 100 entries in one bfchar block, so 250 pairs are written as
// blocks of 100, 100 and 50.
constexpr std::size_t kPairsPerBlock = 100;

// Above U+FFFF the value less 0x10000 is split into two ten-bit halves. U+1F600 leaves 0xF600,
// whose halves 0x3D and 0x200 give D83D and DE00.
void append_utf16(std::string& out, char32_t c) {
  if (c < 0x10000) {
    base::append_hex4_upper(out, static_cast<std::uint16_t>(c));
    return;
  }
  const char32_t v = c - 0x10000;
  base::append_hex4_upper(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
  base::append_hex4_upper(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
}

}  // namespace

// Pairs are written in the order given. With no pairs the loop does not run, so no block with a
// count of zero appears and the result is prologue plus epilogue.
std::string to_unicode_cmap(std::span<const std::pair<std::uint16_t, char32_t>> pairs) {
  std::string out(kPrologue);
  // A pair takes 14 bytes, or 18 with surrogates, so 20 for each is enough.
  out.reserve(kPrologue.size() + kEpilogue.size() + pairs.size() * 20 + pairs.size() / kPairsPerBlock * 30);
  for (std::size_t first = 0; first < pairs.size(); first += kPairsPerBlock) {
    const std::size_t count = std::min(kPairsPerBlock, pairs.size() - first);
    out += std::to_string(count);
    out += " beginbfchar\n";
    for (const auto& [cid, character] : pairs.subspan(first, count)) {
      out.push_back('<');
      base::append_hex4_upper(out, cid);
      out += "> <";
      append_utf16(out, character);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += kEpilogue;
  return out;
}

}  // namespace kestrum::pdf
