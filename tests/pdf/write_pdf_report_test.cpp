// The PDF's bytes against its templates: the object numbering of text and image pages, the
// page and font objects, the content streams, the image placement (a halfway value included),
// the ToUnicode CMap, the CIDToGIDMap and the cross-reference table.
#include "pdf/write_pdf_report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/build_report_font_subset.hpp"
#include "pdf/map_text_to_glyph_ids.hpp"
#include "pdf/to_unicode_cmap.hpp"
#include "pdf_fixture.hpp"

namespace kestrum::pdf {
namespace {

using testing::object_body;
using testing::stream_data;

// Numbers start at 1, and each line is short enough to stay unwrapped, so the count is also the
// number of printed rows.
std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Line " + std::to_string(i));
  return lines;
}

// The writer takes the size from these fields and copies the bytes as they are, so a stand-alone
// marker text is enough. Its bytes above 127 would reveal any text conversion on the way.
PdfReportImage image_of(std::uint32_t width, std::uint32_t height) {
  return PdfReportImage{"\xFF\xD8 not decoded by the writer \xFF\xD9", width, height};
}

// Uses a non-fatal check because a function that returns a value cannot hold an ASSERT. On failure
// the caller receives an empty string.
std::string pdf_of(const PdfReportDocument& document) {
  auto pdf = write_pdf_report(document);
  EXPECT_TRUE(pdf) << (pdf ? "" : pdf.error().message);
  return pdf ? *pdf : std::string();
}

// The trailer's /Size and the catalog's page tree, for a table of documents.
TEST(WritePdfReport, NumbersTextPagesThenTheImagePageThenTheFontObjects) {
  struct Case {
    const char* what;
    PdfReportDocument document;
    unsigned size;
    std::string kids;
  };
  // The size counts entry 0, the catalog, the page tree, two objects per text page (page and
  // content), three for an image page (page, content, image) and six font objects. Two text pages
  // with an image: 1 + 2 + 4 + 3 + 6 = 16.
  const Case cases[] = {
      {"no lines, no image", {"Title", {}, {}}, 11, "3 0 R"},
      {"59 lines fill one page", {"Title", numbered_lines(59), {}}, 11, "3 0 R"},
      {"60 lines take two", {"Title", numbered_lines(60), {}}, 13, "3 0 R 5 0 R"},
      {"one text page and the image", {"Title", numbered_lines(3), image_of(640, 480)}, 14, "3 0 R 5 0 R"},
      {"two text pages and the image", {"Title", numbered_lines(60), image_of(640, 480)}, 16, "3 0 R 5 0 R 7 0 R"},
  };
  for (const Case& c : cases) {
    const std::string pdf = pdf_of(c.document);
    // Each reference such as "3 0 R" holds one R, so counting them gives the number of pages, the
    // image page included.
    const unsigned pages = static_cast<unsigned>(std::count(c.kids.begin(), c.kids.end(), 'R'));
    EXPECT_NE(pdf.find("trailer\n<< /Size " + std::to_string(c.size) + " /Root 1 0 R >>\nstartxref\n"),
              std::string::npos)
        << c.what;
    EXPECT_EQ(object_body(pdf, 1), "<< /Type /Catalog /Pages 2 0 R >>") << c.what;
    EXPECT_EQ(object_body(pdf, 2), "<< /Type /Pages /Kids [" + c.kids + "] /Count " + std::to_string(pages) + " >>")
        << c.what;
    // First of the six font objects, which come last: for size 14 it is 8, and the Type0 font that
    // every page refers to is 8 + 3 = 11.
    const unsigned b = c.size - 6;
    const std::string type0 = std::to_string(b + 3);
    EXPECT_EQ(object_body(pdf, 3), "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 " +
                                       type0 + " 0 R >> >> /Contents 4 0 R >>")
        << c.what;
    if (c.document.evidence_image) {
      // The text pages before it take two objects each from 3 on. With three pages in all: 2 * 2 +
      // 3 = 7, its content is 8 and the image 9, right before the font objects at 10.
      const unsigned image_page = 2 * (pages - 1) + 3;
      EXPECT_EQ(object_body(pdf, image_page),
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 " + type0 +
                    " 0 R >> /XObject << /Im1 " + std::to_string(image_page + 2) + " 0 R >> >> /Contents " +
                    std::to_string(image_page + 1) + " 0 R >>")
          << c.what;
      // The JPEG bytes must appear unchanged under DCTDecode, with /Length counting them alone and
      // not the newline before "endstream".
      EXPECT_EQ(object_body(pdf, image_page + 2),
                "<< /Type /XObject /Subtype /Image /Width 640 /Height 480 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                "/Filter /DCTDecode /Length " +
                    std::to_string(c.document.evidence_image->jpeg_bytes.size()) + " >>\nstream\n" +
                    c.document.evidence_image->jpeg_bytes + "\nendstream")
          << c.what;
    }
    EXPECT_EQ(object_body(pdf, b + 3), "<< /Type /Font /Subtype /Type0 /BaseFont /WenQuanYiMicroHeiSubset /Encoding "
                                       "/Identity-H /DescendantFonts [" +
                                           std::to_string(b + 2) + " 0 R] /ToUnicode " + std::to_string(b + 4) +
                                           " 0 R >>")
        << c.what;
    // The highest object number is one below /Size, so an object with the number /Size itself must
    // not exist.
    EXPECT_FALSE(object_body(pdf, c.size)) << c.what;
  }
}

TEST(WritePdfReport, EveryPageRepeatsTheTitleAndSetsItsLinesInTwelvePointSteps) {
  const PdfReportDocument document{"Ti", numbered_lines(60), {}};
  const std::string pdf = pdf_of(document);
  std::vector<std::string> texts{document.title_text};
  for (const std::string& line : document.text_lines) texts.push_back(line);
  // Rebuilds the subset to learn the CIDs the writer must have used. They are numbered by first
  // appearance, so the title has to come before the lines: T is 1, i is 2, L is 3, and "Ti"
  // becomes 00010002.
  const ReportFont font = *ReportFont::open(testing::embedded_font_bytes());
  const auto subset = *build_report_font_subset(font, texts);
  auto hex = [&](const std::string& text) { return map_text_to_glyph_ids(text, subset.char_to_cid); };

  // Each Td moves relative to the start of the current line. The title sits at 792, the first line
  // at 792 - 35 = 757, and the 59th at 757 - 58 * 12 = 61.
  std::string first = "BT\n/F1 18 Tf\n50 792 Td\n<" + hex("Ti") + "> Tj\n/F1 9 Tf\n0 -35 Td\n";
  for (int i = 0; i < 59; ++i) first += "<" + hex(document.text_lines[i]) + "> Tj\n0 -12 Td\n";
  first += "ET\n";
  // The second page starts again from the same origin with the title, then carries the one line
  // left over.
  const std::string second = "BT\n/F1 18 Tf\n50 792 Td\n<" + hex("Ti") + "> Tj\n/F1 9 Tf\n0 -35 Td\n<" +
                             hex("Line 60") + "> Tj\n0 -12 Td\nET\n";
  // Objects 4 and 6 are the contents of the two pages. /Length includes the newline after ET, so
  // "endstream" follows the data directly.
  EXPECT_EQ(object_body(pdf, 4), "<< /Length " + std::to_string(first.size()) + " >>\nstream\n" + first + "endstream");
  EXPECT_EQ(object_body(pdf, 6), "<< /Length " + std::to_string(second.size()) + " >>\nstream\n" + second + "endstream");
}

TEST(WritePdfReport, TitlesAreNeverWrappedAndAnEmptyTitleShowsNothing) {
  // T is the first character of the document and gets CID 1, so the whole title must be 200 times
  // 0001 inside one Tj operand, neither split nor cut.
  std::string repeated_cid;
  for (int i = 0; i < 200; ++i) repeated_cid += "0001";
  const std::string pdf = pdf_of({std::string(200, 'T'), {"x"}, {}});
  EXPECT_NE(stream_data(*object_body(pdf, 4)).find("50 792 Td\n<" + repeated_cid + "> Tj\n/F1 9 Tf"), std::string::npos);
  // An empty title still issues its Tj, with an empty string, so the moves that place the lines
  // below stay the same.
  const std::string untitled = pdf_of({"", {"x"}, image_of(10, 10)});
  EXPECT_NE(stream_data(*object_body(untitled, 4)).find("50 792 Td\n<> Tj\n"), std::string::npos);
}

// Shrunk to fit the 495 × 650 box and centred in it, never enlarged; operands to three
// decimals with ties to even (278.4375 is drawn as 278.438).
TEST(WritePdfReport, PlacesTheImageCentredInItsBox) {
  struct Case {
    std::uint32_t width, height;
    const char* operands;
  };
  // The scale is the smallest of 495 / width, 650 / height and 1, and the box starts at (50, 75).
  // For 1000 x 2000 it is 0.325, giving 325 x 650 at x = 50 + (495 - 325) / 2 = 135. For 400 x 300
  // it stays 1, so y = 75 + (650 - 300) / 2 = 250. The operands run width, 0, 0, height, x, y.
  const Case cases[] = {
      {1280, 720, "495.000 0 0 278.438 50.000 260.781"},
      {640, 480, "495.000 0 0 371.250 50.000 214.375"},
      {400, 300, "400.000 0 0 300.000 97.500 250.000"},
      {1000, 2000, "325.000 0 0 650.000 135.000 75.000"},
      {495, 650, "495.000 0 0 650.000 50.000 75.000"},
  };
  for (const Case& c : cases) {
    const std::string pdf = pdf_of({"Report", {"line"}, image_of(c.width, c.height)});
    const std::string content = stream_data(*object_body(pdf, 6));
    // The text is written as hexadecimal strings, which cannot contain a T, so the first match is
    // the operator that ends the text block. The image has to be drawn after it.
    const std::size_t end_text = content.find("ET\n");
    ASSERT_NE(end_text, std::string::npos);
    EXPECT_EQ(content.substr(end_text), "ET\nq\n" + std::string(c.operands) + " cm\n/Im1 Do\nQ\n")
        << c.width << " x " << c.height;
    EXPECT_TRUE(content.starts_with("BT\n/F1 18 Tf\n50 792 Td\n<")) << content;
  }
}

TEST(WritePdfReport, TheImageTitleTakesPartInTheSubset) {
  const std::string pdf = pdf_of({"R", {}, image_of(8, 8)});
  // "R" and " - Evidence Image" together: R, space, -, E, v, i, d, e, n, c, I, m, a, g.
  const std::string descendant = *object_body(pdf, 10);
  // CID 14 must be present and 15 absent: the image title's characters are numbered after "R", and
  // a repeated one, such as its second "e", takes no new number.
  EXPECT_NE(descendant.find(" 14 ["), std::string::npos) << descendant;
  EXPECT_EQ(descendant.find(" 15 ["), std::string::npos) << descendant;
}

TEST(WritePdfReport, FontObjectsFollowTheirTemplates) {
  const std::string pdf = pdf_of({"Ab", {}, {}});
  const std::string font_file = *object_body(pdf, 5);
  const std::size_t length = stream_data(font_file).size();
  // The font is stored without a filter, so /Length and /Length1, the size of the decoded font,
  // are the same number.
  EXPECT_TRUE(font_file.starts_with("<< /Length " + std::to_string(length) + " /Length1 " + std::to_string(length) +
                                    " >>\nstream\n"));
  EXPECT_TRUE(font_file.ends_with("\nendstream"));
  EXPECT_EQ(object_body(pdf, 6),
            "<< /Type /FontDescriptor /FontName /WenQuanYiMicroHeiSubset /Flags 4 /FontBBox [-558 -271 1169 1056] "
            "/ItalicAngle 0 /Ascent 937 /Descent -236 /CapHeight 714 /StemV 80 /FontFile2 5 0 R >>");
  const ReportFont font = *ReportFont::open(testing::embedded_font_bytes());
  const std::vector<std::string> texts{"Ab"};
  // The widths and glyph numbers expected below come from a subset of the same text, so they need
  // not be written out here.
  const auto subset = *build_report_font_subset(font, texts);
  // /W gives each CID a bracket of its own and begins at 1; CID 0 is left to the default width
  // /DW.
  EXPECT_EQ(object_body(pdf, 7),
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /WenQuanYiMicroHeiSubset /CIDSystemInfo << /Registry "
            "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 1000 /W [1 [" +
                std::to_string(subset.cid_widths[1]) + "] 2 [" + std::to_string(subset.cid_widths[2]) +
                "]] /CIDToGIDMap 10 0 R >>");
  // The map: two bytes per CID from 0, most significant first, "endstream" straight after.
  const std::string map = *object_body(pdf, 10);
  // The braces build the string from single characters, so the zero bytes are kept; a plain
  // literal would end at the first. Three CIDs, 0 to 2, at two bytes each make the 6 of /Length.
  const std::string data{'\0', '\0', static_cast<char>(subset.cid_to_gid[1] >> 8),
                         static_cast<char>(subset.cid_to_gid[1] & 0xFF), static_cast<char>(subset.cid_to_gid[2] >> 8),
                         static_cast<char>(subset.cid_to_gid[2] & 0xFF)};
  EXPECT_EQ(map, "<< /Length 6 >>\nstream\n" + data + "endstream");
  // Without any characters only CID 0 is left, so the width array must still be written, but
  // empty.
  const std::string empty = pdf_of({"", {}, {}});
  EXPECT_NE(object_body(empty, 7)->find("/DW 1000 /W [] /CIDToGIDMap"), std::string::npos);
}

TEST(WritePdfReport, ToUnicodeMapsCidsInBlocksOfAHundred) {
  std::vector<std::pair<std::uint16_t, char32_t>> pairs;
  // 101 pairs, one more than a block may hold. CID 100 maps to U+4E64, as 100 is 0x64, and the
  // last one lies beyond U+FFFF, so it needs a surrogate pair.
  for (std::uint16_t cid = 1; cid <= 101; ++cid) pairs.emplace_back(cid, cid == 101 ? U'\U0001F600' : U'\u4E00' + cid);
  const std::string cmap = to_unicode_cmap(pairs);
  const std::string prologue =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> "
      "<FFFF>\nendcodespacerange\n";
  EXPECT_EQ(prologue.size(), 238u);
  ASSERT_TRUE(cmap.starts_with(prologue + "100 beginbfchar\n<0001> <4E01>\n"));
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_TRUE(cmap.ends_with("<0064> <4E64>\nendbfchar\n1 beginbfchar\n<0065> <D83DDE00>\nendbfchar\n"
                             "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"))
      << cmap.substr(cmap.size() - 200);
  // With no pairs there must be no bfchar block at all, not one announcing zero entries.
  EXPECT_EQ(to_unicode_cmap({}), prologue + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
}

TEST(WritePdfReport, TheCrossReferenceTablePointsAtEveryObjectHeader) {
  // 70 lines fill two text pages, and the image adds a third, so there are 15 objects and the
  // table has 16 entries.
  const std::string pdf = pdf_of({"Report", numbered_lines(70), image_of(1280, 720)});
  // The length of 15 is 9 for the version line, 1 for the percent sign, 4 for the high bytes that
  // mark the file as binary and 1 for the newline.
  ASSERT_TRUE(pdf.starts_with(std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15)));
  ASSERT_TRUE(pdf.ends_with("\n%%EOF\n"));
  // Searches from the end, since stream data earlier in the file may hold any bytes. The number
  // starts 10 characters on, after the keyword and its newline.
  const std::size_t startxref = pdf.rfind("startxref\n");
  const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  const std::string head = "xref\n0 16\n0000000000 65535 f \n";
  ASSERT_EQ(pdf.compare(xref, head.size(), head), 0);
  for (unsigned number = 1; number < 16; ++number) {
    // An entry is exactly 20 bytes: ten digits of offset, a space, five of generation, a space,
    // the letter, a space and a newline. Readers compute its position, so object 3 lies 40 bytes
    // after the head.
    const std::string entry = pdf.substr(xref + head.size() + 20 * (number - 1), 20);
    ASSERT_TRUE(entry.ends_with(" 00000 n \n")) << entry;
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    // Compares the digits of the number plus the 7 characters of " 0 obj\n", so an offset that is
    // off by one byte fails.
    EXPECT_EQ(pdf.compare(offset, std::to_string(number).size() + 7, std::to_string(number) + " 0 obj\n"), 0)
        << number;
  }
  // The trailer must follow the fifteenth entry directly, which shows that the table holds no
  // extra entry.
  EXPECT_EQ(pdf.compare(xref + head.size() + 20 * 15, 8, "trailer\n"), 0);
}

}  // namespace
}  // namespace kestrum::pdf
