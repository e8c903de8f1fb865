// Fixtures of the PDF tests: gzip members made in the test, report fonts cut from the embedded
// one by HarfBuzz (so a test can take away "?" and U+FFFD), the embedded font itself for
// reading figures independently, and a small PDF reader for the parts the tests check.
#pragma once

#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/report_font_cell.hpp"

namespace kestrum::pdf::testing {

// One gzip member of `bytes`.
inline std::vector<std::uint8_t> gzip_member(std::string_view bytes) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The inflated embedded font (face 0 of the collection is what every report uses).
inline std::span<const std::uint8_t> embedded_font_bytes() { return *embedded_report_font_cell().inflated(); }

// A TrueType font holding only the glyphs of `characters` (mapped by its cmap) and .notdef.
inline std::string font_with_only(std::u32string_view characters) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(embedded_font_bytes().data()),
                                   static_cast<unsigned>(embedded_font_bytes().size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  for (char32_t c : characters) hb_set_add(hb_subset_input_unicode_set(input), c);
  hb_face_t* subset = hb_subset_or_fail(face, input);
  hb_blob_t* out = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(out, &length);
  std::string bytes(data, length);
  hb_blob_destroy(out);
  hb_face_destroy(subset);
  hb_subset_input_destroy(input);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return bytes;
}

// A cell over a gzip member kept alive with it.
struct OwnedFontCell {
  explicit OwnedFontCell(std::vector<std::uint8_t> member) : gzip(std::move(member)), cell(gzip) {}
  explicit OwnedFontCell(std::string_view font_bytes) : OwnedFontCell(gzip_member(font_bytes)) {}
  std::vector<std::uint8_t> gzip;
  ReportFontCell cell;
};

// Horizontal advance of a glyph and units per em of a font file, read by HarfBuzz alone.
struct FontFileReader {
  explicit FontFileReader(std::string_view bytes)
      : blob(hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_DUPLICATE, nullptr,
                            nullptr)),
        face(hb_face_create(blob, 0)),
        font(hb_font_create(face)) {}
  ~FontFileReader() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  unsigned upem() const { return hb_face_get_upem(face); }
  unsigned glyph_count() const { return hb_face_get_glyph_count(face); }
  int advance(unsigned glyph) const { return hb_font_get_glyph_h_advance(font, glyph); }
  std::optional<unsigned> glyph(char32_t c) const {
    hb_codepoint_t g = 0;
    if (!hb_font_get_nominal_glyph(font, c, &g)) return std::nullopt;
    return g;
  }
  hb_blob_t* blob;
  hb_face_t* face;
  hb_font_t* font;
};

// The body of object `number` between "N 0 obj\n" and "\nendobj\n", or none.
inline std::optional<std::string> object_body(std::string_view pdf, unsigned number) {
  const std::string header = "\n" + std::to_string(number) + " 0 obj\n";
  const std::size_t at = pdf.find(header);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t begin = at + header.size();
  // Stream data may hold anything, so the end is found from the stream's own /Length.
  std::size_t search_from = begin;
  if (pdf.substr(begin, 11) == "<< /Length ") {
    const std::size_t length = std::stoul(std::string(pdf.substr(begin + 11, 20)));
    search_from = pdf.find("stream\n", begin) + 7 + length;
  }
  const std::size_t end = pdf.find("\nendobj\n", search_from);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(pdf.substr(begin, end - begin));
}

// The data of a stream object body.
inline std::string stream_data(std::string_view body) {
  const std::size_t length = std::stoul(std::string(body.substr(11, 20)));
  return std::string(body.substr(body.find("stream\n") + 7, length));
}

}  // namespace kestrum::pdf::testing
