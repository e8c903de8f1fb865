// Offsets are taken while writing, so every xref entry points at the first digit of its
// object's header line.
#include "pdf/serialize_pdf_objects.hpp"

#include <algorithm>
#include <string_view>

namespace kestrum::pdf {

namespace {

constexpr std::string_view kHeader = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";

// Cross-reference entries have a fixed length of 20 bytes, so the offset is padded to ten digits:
// 1234 becomes 0000001234, and the caller adds the other ten bytes.
void append_offset(std::string& out, std::size_t offset) {
  std::string digits = std::to_string(offset);
  if (digits.size() < 10) out.append(10 - digits.size(), '0');
  out += digits;
}

}  // namespace

std::string serialize_pdf_objects(std::vector<PdfObject> objects) {
  std::stable_sort(objects.begin(), objects.end(),
                   [](const PdfObject& a, const PdfObject& b) { return a.object_number < b.object_number; });
  // Only an estimate for the reserve; a low value costs a reallocation, not correctness.
  std::size_t total = kHeader.size() + 200 + objects.size() * 40;
  for (const PdfObject& object : objects) total += object.object_body.size();
  std::string out;
  out.reserve(total);
  out += kHeader;
  // Indexed by object number, with slot 0 for the free entry. Three objects give four slots, hence
  // "0 4" in the table and /Size 4.
  std::vector<std::size_t> offsets(objects.size() + 1, 0);
  for (const PdfObject& object : objects) {
    if (object.object_number < offsets.size()) offsets[object.object_number] = out.size();
    out += std::to_string(object.object_number);
    out += " 0 obj\n";
    out += object.object_body;
    out += "\nendobj\n";
  }
  // Taken before the keyword is written, because startxref must give the offset of "xref" itself.
  const std::size_t xref_offset = out.size();
  const std::string size = std::to_string(offsets.size());
  out += "xref\n0 ";
  out += size;
  out += "\n0000000000 65535 f \n";
  for (std::size_t number = 1; number < offsets.size(); ++number) {
    append_offset(out, offsets[number]);
    out += " 00000 n \n";
  }
  out += "trailer\n<< /Size ";
  out += size;
  out += " /Root 1 0 R >>\nstartxref\n";
  out += std::to_string(xref_offset);
  out += "\n%%EOF\n";
  return out;
}

}  // namespace kestrum::pdf
