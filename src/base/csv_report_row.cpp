// Quoting only where a reader would otherwise split or end the field: spreadsheet programs
// keep leading blanks of an unquoted field, so those need no quotes.
#include "base/csv_report_row.hpp"

namespace kestrum::base {

std::string csv_escape_report_field(std::string_view field) {
  if (field.find_first_of("\n\r\",") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string csv_report_row(std::span<const std::string> cells) {
  std::string row;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) row.push_back(',');
    row += csv_escape_report_field(cells[i]);
  }
  row.push_back('\n');
  return row;
}

std::string prepend_utf8_bom(std::string_view csv_text) {
  std::string bytes;
  bytes.reserve(csv_text.size() + 3);
  bytes += "\xEF\xBB\xBF";
  bytes += csv_text;
  return bytes;
}

}  // namespace kestrum::base
