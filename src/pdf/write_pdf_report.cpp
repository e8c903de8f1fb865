// The document's objects from fixed byte templates: catalog, page tree, the text pages each
// followed by its content stream, the image page, its content and the image, then the six font
// objects (font file, descriptor, CID font, Type0 font, ToUnicode, CIDToGIDMap).
#include "pdf/write_pdf_report.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "base/format_fixed.hpp"
#include "pdf/build_report_font_subset.hpp"
#include "pdf/map_text_to_glyph_ids.hpp"
#include "pdf/serialize_pdf_objects.hpp"
#include "pdf/to_unicode_cmap.hpp"
#include "pdf/wrap_pdf_text.hpp"

namespace kestrum::pdf {

namespace {

constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;
constexpr int kMargin = 50;
// With these values 595 - 2 * 50 leaves 495 points. The body text is wrapped to this width, and
// the image box below is equally wide and starts at the same left edge.
constexpr int kContentWidth = kPageWidth - 2 * kMargin;
constexpr int kTitleSize = 18;
constexpr int kTitleBaseline = kPageHeight - kMargin;
constexpr int kBodySize = 9;
constexpr int kFirstBodyDrop = 35;
constexpr int kLineAdvance = 12;
// Follows from the drops above: the title's baseline is 842 - 50 = 792, the first body line sits
// at 792 - 35 = 757 and the 59th at 757 - 58 * 12 = 61. A 60th would land at 49, inside the bottom
// margin, so a change to the sizes or the margin has to be carried over here.
constexpr std::size_t kLinesPerPage = 59;
constexpr double kImageBoxWidth = 495.0;
constexpr double kImageBoxHeight = 650.0;
constexpr double kImageBoxX = 50.0;
constexpr double kImageBoxY = 75.0;
// The descriptor, the CID font and the Type0 font all take their name from here, since the three
// have to agree.
constexpr std::string_view kFontName = "WenQuanYiMicroHeiSubset";
constexpr std::string_view kImageTitleSuffix = " - Evidence Image";

std::string n(std::int64_t value) { return std::to_string(value); }

// /Length counts the data alone, and the closing keyword is left to the caller. The dictionary
// entries are spliced in right after the number, so they must bring their own leading space.
std::string stream_object(std::string_view dictionary_entries, std::string_view data) {
  std::string body = "<< /Length " + n(static_cast<std::int64_t>(data.size()));
  body += dictionary_entries;
  body += " >>\nstream\n";
  body += data;
  return body;
}

// The data ends with its own line feed (or, for the CIDToGIDMap, with none at all).
std::string plain_stream(std::string_view data) { return stream_object("", data) + "endstream"; }

// The parent is written as object 2, so the page tree must keep that number. The extra resources
// land inside the /Resources dictionary, after the font entry, and must bring their own leading
// space.
std::string page_object(std::uint32_t font_object, std::uint32_t content_object, std::string_view extra_resources) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + n(kPageWidth) + " " + n(kPageHeight) +
         "] /Resources << /Font << /F1 " + n(font_object) + " 0 R >>" + std::string(extra_resources) +
         " >> /Contents " + n(content_object) + " 0 R >>";
}

// Valid only directly after BT: Td moves relative to the current line start, which BT puts at the
// origin, so here the offsets act as the absolute position 50, 792.
std::string title_run(std::string_view hex) {
  return "/F1 " + n(kTitleSize) + " Tf\n" + n(kMargin) + " " + n(kTitleBaseline) + " Td\n<" + std::string(hex) +
         "> Tj\n";
}

std::string text_page_content(const std::string& title_hex, std::span<const std::string> lines,
                              const CharToCid& char_to_cid) {
  std::string content = "BT\n" + title_run(title_hex);
  // Relative to the title's line start, so x stays at the margin and only y drops by 35. The
  // smaller font must be set here, as the title's size would otherwise carry on.
  content += "/F1 " + n(kBodySize) + " Tf\n0 " + n(-kFirstBodyDrop) + " Td\n";
  for (const std::string& line : lines) {
    content += "<" + map_text_to_glyph_ids(line, char_to_cid) + "> Tj\n0 -" + n(kLineAdvance) + " Td\n";
  }
  content += "ET\n";
  return content;
}

std::string image_page_content(const std::string& image_title_hex, const PdfReportImage& image) {
  const double w = image.pixel_width;
  const double h = image.pixel_height;
  // The 1.0 keeps small images at one point per pixel. For 1280 x 720 the ratios are about 0.387
  // and 0.903, so the width decides: the image is drawn 495 wide and about 278.4 high, at x = 50
  // and y = 185.8 + 75, about 260.8.
  const double s = std::min({kImageBoxWidth / w, kImageBoxHeight / h, 1.0});
  const double dw = w * s;
  const double dh = h * s;
  const double x = (kImageBoxWidth - dw) * 0.5 + kImageBoxX;
  const double y = (kImageBoxHeight - dh) * 0.5 + kImageBoxY;
  // An image XObject fills the unit square, so the matrix set by cm carries the drawn size and the
  // lower left corner. The q and Q around it keep that matrix from outliving the image.
  return "BT\n" + title_run(image_title_hex) + "ET\nq\n" + base::format_fixed(dw, 3) + " 0 0 " +
         base::format_fixed(dh, 3) + " " + base::format_fixed(x, 3) + " " + base::format_fixed(y, 3) +
         " cm\n/Im1 Do\nQ\n";
}

// Writes one array per CID, so widths of 500 and 600 for CIDs 1 and 2 give "1 [500] 2 [600]". CID
// 0 is left out and falls back to the font's /DW.
std::string width_entries(std::span<const std::uint16_t> cid_widths) {
  std::string out;
  for (std::size_t cid = 1; cid < cid_widths.size(); ++cid) {
    if (cid > 1) out.push_back(' ');
    out += n(static_cast<std::int64_t>(cid)) + " [" + n(cid_widths[cid]) + "]";
  }
  return out;
}

// Two bytes per CID, high byte first, as a CIDToGIDMap stream requires: the glyph of CID c stands
// at offset 2 * c, and glyph 0x0123 becomes the bytes 01 23.
std::string cid_to_gid_data(std::span<const std::uint16_t> cid_to_gid) {
  std::string data;
  data.reserve(cid_to_gid.size() * 2);
  for (std::uint16_t gid : cid_to_gid) {
    data.push_back(static_cast<char>(gid >> 8));
    data.push_back(static_cast<char>(gid & 0xFF));
  }
  return data;
}

}  // namespace

// Works in a fixed order: the lines are wrapped first, because the subset needs the text and the
// object numbers need the page count. All numbers are then settled before an object is written, as
// pages refer forward to fonts that come last.
std::expected<std::string, ReportFontError> write_pdf_report(const PdfReportDocument& document,
                                                             const ReportFontCell& font_cell) {
  auto font_bytes = font_cell.inflated();
  if (!font_bytes) return std::unexpected(ReportFontError{std::string(kDecompressFontPrefix) + font_bytes.error().message});
  auto font = ReportFont::open(*font_bytes);
  if (!font) return std::unexpected(ReportFontError{std::string(kParseFontPrefix) + font.error().message});

  std::vector<std::string> body_lines;
  for (const std::string& line : document.text_lines) {
    // Wrapping never answers with no lines, so an empty report line still takes up a line on the
    // page.
    for (std::string& wrapped : wrap_pdf_text(*font, kBodySize, kContentWidth, line)) {
      body_lines.push_back(std::move(wrapped));
    }
  }
  const std::string image_title = document.title_text + std::string(kImageTitleSuffix);

  // Everything that will be drawn has to be in here, the image page's title included, because the
  // subset's char_to_cid is what later encodes those same strings.
  std::vector<std::string> texts;
  texts.reserve(body_lines.size() + 2);
  texts.push_back(document.title_text);
  texts.insert(texts.end(), body_lines.begin(), body_lines.end());
  if (document.evidence_image) texts.push_back(image_title);
  auto subset = build_report_font_subset(*font, texts);
  if (!subset) return std::unexpected(std::move(subset.error()));

  // Rounds up: 59 lines need one page and 60 need two. No lines at all still give one page, which
  // shows the title alone.
  const std::size_t text_pages = std::max<std::size_t>(1, (body_lines.size() + kLinesPerPage - 1) / kLinesPerPage);
  const bool has_image = document.evidence_image.has_value();
  const std::size_t pages = text_pages + (has_image ? 1 : 0);
  const auto p = static_cast<std::uint32_t>(text_pages);
  // Objects 1 and 2 are the catalog and the page tree, then each text page takes two numbers. With
  // two text pages and an image, the pages and contents are 3 to 6, the image page is 7, its
  // content 8, the image 9, and the fonts run from 10 to 15; without the image they start at 7.
  const std::uint32_t image_page = 2 * p + 3;
  const std::uint32_t b = has_image ? 2 * p + 6 : 2 * p + 3;
  const std::uint32_t type0_font = b + 3;

  std::vector<PdfObject> objects;
  objects.reserve(b + 5);
  objects.push_back({1, "<< /Type /Catalog /Pages 2 0 R >>"});
  std::string kids;
  for (std::size_t k = 0; k < pages; ++k) {
    if (k > 0) kids.push_back(' ');
    // The image page's number, 2 * p + 3, continues the text pages' series 3, 5, 7, so one formula
    // serves both kinds.
    kids += n(static_cast<std::int64_t>(2 * k + 3)) + " 0 R";
  }
  objects.push_back({2, "<< /Type /Pages /Kids [" + kids + "] /Count " + n(static_cast<std::int64_t>(pages)) + " >>"});

  const std::string title_hex = map_text_to_glyph_ids(document.title_text, subset->char_to_cid);
  for (std::uint32_t k = 0; k < p; ++k) {
    const std::size_t first = static_cast<std::size_t>(k) * kLinesPerPage;
    // With 60 lines the first page takes 59 and the second 1. An empty body yields an empty span.
    const std::size_t count = std::min(kLinesPerPage, body_lines.size() - std::min(first, body_lines.size()));
    objects.push_back({2 * k + 3, page_object(type0_font, 2 * k + 4, "")});
    objects.push_back({2 * k + 4, plain_stream(text_page_content(
                                      title_hex, std::span(body_lines).subspan(std::min(first, body_lines.size()), count),
                                      subset->char_to_cid))});
  }
  if (has_image) {
    const PdfReportImage& image = *document.evidence_image;
    // The name Im1 must match the one image_page_content draws.
    objects.push_back({image_page, page_object(type0_font, image_page + 1,
                                               " /XObject << /Im1 " + n(image_page + 2) + " 0 R >>")});
    objects.push_back({image_page + 1, plain_stream(image_page_content(
                                           map_text_to_glyph_ids(image_title, subset->char_to_cid), image))});
    // JPEG data need not end in a line feed, so one is added before endstream and, unlike in
    // plain_stream, is not counted in /Length.
    objects.push_back({image_page + 2,
                       "<< /Type /XObject /Subtype /Image /Width " + n(image.pixel_width) + " /Height " +
                           n(image.pixel_height) +
                           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                           n(static_cast<std::int64_t>(image.jpeg_bytes.size())) + " >>\nstream\n" + image.jpeg_bytes +
                           "\nendstream"});
  }

  const std::string font_size = n(static_cast<std::int64_t>(subset->subset_font.size()));
  // The font file is stored without a filter, so its stored and its decoded length are the same
  // number.
  objects.push_back({b, "<< /Length " + font_size + " /Length1 " + font_size + " >>\nstream\n" + subset->subset_font +
                            "\nendstream"});
  const FontBox& box = subset->font_bbox;
  objects.push_back({b + 1, "<< /Type /FontDescriptor /FontName /" + std::string(kFontName) + " /Flags 4 /FontBBox [" +
                                n(box.x_min) + " " + n(box.y_min) + " " + n(box.x_max) + " " + n(box.y_max) +
                                "] /ItalicAngle 0 /Ascent " + n(subset->font_ascent) + " /Descent " +
                                n(subset->font_descent) + " /CapHeight " + n(subset->font_cap_height) +
                                " /StemV 80 /FontFile2 " + n(b) + " 0 R >>"});
  objects.push_back({b + 2, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + std::string(kFontName) +
                                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                                "/FontDescriptor " +
                                n(b + 1) + " 0 R /DW 1000 /W [" + width_entries(subset->cid_widths) +
                                "] /CIDToGIDMap " + n(b + 5) + " 0 R >>"});
  // Identity-H reads each two-byte code in the page text as the CID itself, so the drawn strings
  // carry no characters; /ToUnicode is what lets a reader search and copy the text.
  objects.push_back({b + 3, "<< /Type /Font /Subtype /Type0 /BaseFont /" + std::string(kFontName) +
                                " /Encoding /Identity-H /DescendantFonts [" + n(b + 2) + " 0 R] /ToUnicode " +
                                n(b + 4) + " 0 R >>"});
  objects.push_back({b + 4, plain_stream(to_unicode_cmap(subset->to_unicode))});
  objects.push_back({b + 5, plain_stream(cid_to_gid_data(subset->cid_to_gid))});
  return serialize_pdf_objects(std::move(objects));
}

}  // namespace kestrum::pdf
