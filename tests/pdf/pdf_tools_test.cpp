// Reports as their readers see them: qpdf and the poppler tools read each PDF of a table of
// documents (a page filled exactly, one line more, with and without an evidence image, Chinese
// text) without a fault or a warning, and give back its pages, font, image and text.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "pdf/write_pdf_report.hpp"
#include "pdf_tools.hpp"
#include "platform/durable_test_support.hpp"
#include "pdf_fixture.hpp"

namespace kestrum::pdf {
namespace {

// Fills three bytes per pixel with a ramp that wraps at 256 (0, 2, 4, 7, ...), so the picture is
// not one flat colour. The width is widened to size_t before the product, which keeps the
// multiplication out of 32-bit arithmetic.
std::string test_jpeg(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 7) / 3);
  auto jpeg = camera_backend::encode_jpeg_rgb(rgb, width, height, 88, 1 << 16);
  return std::string(jpeg->begin(), jpeg->end());
}

std::vector<std::string> body(int count) {
  std::vector<std::string> lines{"Project: 齿轮检测 Gear line 3", "ROI 检测区域 | ng | diff 2.500% / 1.000%"};
  while (static_cast<int>(lines.size()) < count) lines.push_back("Line " + std::to_string(lines.size() + 1));
  return lines;
}

TEST(PdfTools, ReadEveryReportWithoutFaultOrWarning) {
  struct Case {
    const char* what;
    int lines;
    bool image;
    int pages;
  };
  // A page holds 59 lines, so the 60th opens a second one, and an image adds a page of its own: 60
  // lines and an image make 2 + 1 = 3.
  const Case cases[] = {
      {"59 lines", 59, false, 1},
      {"60 lines", 60, false, 2},
      {"59 lines and an image", 59, true, 2},
      {"60 lines and an image", 60, true, 3},
  };
  platform::testing::TempDir folder;
  const std::string jpeg = test_jpeg(1280, 720);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PdfReportDocument document{"KESTRUM Inspection Report 检测报告", body(c.lines), {}};
    if (c.image) document.evidence_image = PdfReportImage{jpeg, 1280, 720};
    auto pdf = write_pdf_report(document);
    ASSERT_TRUE(pdf) << pdf.error().message;
    // The "i" keeps the four names apart (59.pdf, 59i.pdf, ...); the tools' captured output is
    // named after the file too.
    const std::filesystem::path file = folder.path() / (std::to_string(c.lines) + (c.image ? "i" : "") + ".pdf");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before a tool opens it. Binary mode keeps the byte offsets of the cross-reference
    // table true.
    std::ofstream(file, std::ios::binary).write(pdf->data(), static_cast<std::streamsize>(pdf->size()));
    std::vector<std::string> texts{"KESTRUM Inspection Report 检测报告", "Project: 齿轮检测 Gear line 3",
                                   "ROI 检测区域 | ng | diff 2.500% / 1.000%", "Line " + std::to_string(c.lines)};
    if (c.image) texts.push_back("KESTRUM Inspection Report 检测报告 - Evidence Image");
    // Without an image, nullopt makes the helper demand an empty pdfimages listing. A fatal
    // assertion inside the helper leaves only the helper, so the remaining cases still run.
    testing::expect_readable_pdf(file, {c.pages, c.image ? std::optional(std::pair(1280u, 720u)) : std::nullopt, texts});
  }
}

// Every /W entry is the advance of the glyph the CID draws in the embedded subset.
TEST(PdfTools, WidthsMatchTheEmbeddedSubset) {
  const std::vector<std::string> lines{"Widths: iIlW mM 0123 检测报告 αβγ", "\U0001F600 drawn with the fallback"};
  auto pdf = write_pdf_report({"Title", lines, {}});
  ASSERT_TRUE(pdf);
  // With one text page and no image the font objects start at 5: the font file is 5, the
  // descendant font 7 and the CIDToGIDMap 10. Another page would shift all three numbers.
  const std::string font_file = testing::stream_data(*testing::object_body(*pdf, 5));
  const std::string descendant = *testing::object_body(*pdf, 7);
  const std::string map = testing::stream_data(*testing::object_body(*pdf, 10));
  const testing::FontFileReader reader(font_file);
  const std::size_t w = descendant.find("/W [") + 4;
  // Reads entries of the form "1 [426] 2 [1000]": splitting at white space gives a CID and then
  // its width, still in brackets, which the loop strips.
  std::istringstream entries(descendant.substr(w, descendant.find("] /CIDToGIDMap") - w));
  int checked = 0;
  for (std::string cid_text, width_text; entries >> cid_text >> width_text; ++checked) {
    const unsigned cid = std::stoul(cid_text);
    const int width = std::stoi(width_text.substr(1, width_text.size() - 2));
    // Two bytes per CID, high byte first. The casts stop a byte above 127 from being sign-extended
    // where char is signed.
    const unsigned gid = (static_cast<unsigned char>(map[2 * cid]) << 8) | static_cast<unsigned char>(map[2 * cid + 1]);
    // PDF widths are thousandths of an em: an advance of 2048 at 2048 units per em gives 1000.
    EXPECT_EQ(width, static_cast<int>(std::lround(reader.advance(gid) * 1000.0 / reader.upem()))) << "CID " << cid;
  }
  // The map also covers CID 0, which /W leaves out, hence the minus one. An entry missing from /W,
  // or a loop that stopped early, shows up here.
  EXPECT_EQ(checked, static_cast<int>(map.size() / 2 - 1));
  EXPECT_GT(checked, 30);
}

}  // namespace
}  // namespace kestrum::pdf
