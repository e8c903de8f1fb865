// A complete PDF 1.4 file from numbered objects: the header with its binary comment, each
// object as "N 0 obj", its body and "endobj", the cross-reference table of every object from 0
// and the trailer naming object 1 as the catalog. Objects must be numbered 1, 2, … without a
// gap, in any order; nothing is compressed and there is no info dictionary or file id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::pdf {

struct PdfObject {
  std::uint32_t object_number = 0;
  std::string object_body;
};

std::string serialize_pdf_objects(std::vector<PdfObject> objects);

}  // namespace kestrum::pdf
