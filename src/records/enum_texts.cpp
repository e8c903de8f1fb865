// Display names of enumeration texts: "not-run" gives "NotRun", "auto_measurement" gives
// "AutoMeasurement".
#include "records/enum_texts.hpp"

namespace kestrum::records {

std::string display_name_of(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  bool start = true;
  for (char c : text) {
    if (c == '-' || c == '_') {
      start = true;
      continue;
    }
    name += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    start = false;
  }
  return name;
}

}  // namespace kestrum::records
