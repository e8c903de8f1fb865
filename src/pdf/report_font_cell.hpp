// The report font, inflated at most once per cell: the first caller gunzips the member and
// every other caller waits for it, then all read the same bytes. A failed inflation is kept as
// its error and returned to every later caller; it is never retried.
//
// Usage:
//   const pdf::ReportFontCell& cell = pdf::embedded_report_font_cell();   // the program's font
//   pdf::ReportFontCell test_cell(gzip_bytes);                             // any other member
//   auto bytes = cell.inflated();   // span into the cell, or the decoder's InflateError
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <mutex>
#include <span>
#include <vector>

#include "pdf/report_font_error.hpp"

namespace kestrum::pdf {

class ReportFontCell {
 public:
  // The member must outlive the cell; it is read on the first call of inflated().
  explicit ReportFontCell(std::span<const std::uint8_t> gzip_member) : gzip_member_(gzip_member) {}
  ReportFontCell(const ReportFontCell&) = delete;
  ReportFontCell& operator=(const ReportFontCell&) = delete;

  // The inflated bytes (alive as long as the cell), or the decoder's error.
  std::expected<std::span<const std::uint8_t>, InflateError> inflated() const;
  // How many times the member was inflated: 0 before the first use, 1 after it.
  std::size_t inflation_count() const { return inflations_.load(); }

 private:
  std::span<const std::uint8_t> gzip_member_;
  mutable std::once_flag once_;
  mutable std::vector<std::uint8_t> bytes_;
  mutable InflateError error_;
  mutable bool failed_ = false;
  mutable std::atomic<std::size_t> inflations_{0};
};

// The gzip member linked into the program (face 0 of WenQuanYi Micro Hei, Apache-2.0).
std::span<const std::uint8_t> embedded_report_font_gzip();

// The process-wide cell of the embedded member; its inflated bytes live until the process ends.
const ReportFontCell& embedded_report_font_cell();

}  // namespace kestrum::pdf
