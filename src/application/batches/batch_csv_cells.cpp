// Cell texts of the Batch CSV exports. Numbers go through std::to_chars, which ignores the
// locale: the window runs under the user's, where a decimal comma would split a cell.
#include <array>
#include <charconv>
#include <cmath>

#include "application/batches/batch_csv.hpp"

namespace kestrum::application {
namespace {

bool needs_quotes(std::string_view cell) {
  return cell.find_first_of("\n\r\",") != std::string_view::npos;
}

void append_quoted(std::string_view cell, std::string& out) {
  if (!needs_quotes(cell)) {
    out.append(cell);
    return;
  }
  out.push_back('"');
  for (char c : cell) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

std::string quote_batch_csv_cell(std::string_view cell) {
  std::string out;
  append_quoted(cell, out);
  return out;
}

std::string format_batch_csv_number(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return {};
  // The largest double has 309 integer digits; six decimals and a sign fit well inside.
  std::array<char, 400> buffer;
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value,
                                    std::chars_format::fixed, 6);
  std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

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
  append_quoted(cell, out_);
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
  out_ += format_batch_csv_number(value);
  return *this;
}

}  // namespace kestrum::application
