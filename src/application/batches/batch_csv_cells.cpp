// Cell texts of the Batch CSV exports, by the report tables' rules: the same quoting, and
// numbers through std::to_chars, which ignores the locale: the window runs under the user's,
// where a decimal comma would split a cell.
#include <array>
#include <charconv>

#include "application/batches/batch_csv.hpp"
#include "base/csv_report_row.hpp"
#include "base/format_report_number.hpp"

namespace kestrum::application {

void build_batch_csv_line(std::span<const std::string_view> cells, std::string& out) {
  BatchCsvLine line(out);
  for (std::string_view cell : cells) line.text(cell);
  line.end();
}

void BatchCsvLine::separate() {
  if (!first_) out_.push_back(',');
  first_ = false;
}

BatchCsvLine& BatchCsvLine::text(std::string_view cell) {
  separate();
  out_ += base::csv_escape_report_field(cell);
  return *this;
}

BatchCsvLine& BatchCsvLine::integer(std::uint64_t value) {
  separate();
  std::array<char, 24> buffer;
  out_.append(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr);
  return *this;
}

BatchCsvLine& BatchCsvLine::number(std::optional<double> value) {
  separate();
  out_ += base::format_report_number(value);
  return *this;
}

}  // namespace kestrum::application
