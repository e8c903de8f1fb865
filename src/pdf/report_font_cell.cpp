// The once-cell over a gzip member. std::call_once runs the initialiser again when it throws,
// so the initialiser catches everything and stores it as the outcome: a failure stays stored.
#include "pdf/report_font_cell.hpp"

#include <new>

#include "pdf/inflate_gzip.hpp"

// The member, linked in read-only by embedded_report_font.S.
extern "C" const std::uint8_t kestrum_report_font_gzip[];
extern "C" const std::uint8_t kestrum_report_font_gzip_end[];

namespace kestrum::pdf {

std::expected<std::span<const std::uint8_t>, InflateError> ReportFontCell::inflated() const {
  std::call_once(once_, [this] {
    inflations_.fetch_add(1);
    try {
      auto bytes = inflate_gzip(gzip_member_);
      if (bytes) {
        bytes_ = std::move(*bytes);
      } else {
        error_ = std::move(bytes.error());
        failed_ = true;
      }
    } catch (const std::bad_alloc&) {
      error_ = InflateError{"out of memory"};
      failed_ = true;
    } catch (...) {
      error_ = InflateError{"inflation stopped unexpectedly"};
      failed_ = true;
    }
  });
  if (failed_) return std::unexpected(error_);
  return std::span<const std::uint8_t>(bytes_);
}

std::span<const std::uint8_t> embedded_report_font_gzip() {
  return {kestrum_report_font_gzip, static_cast<std::size_t>(kestrum_report_font_gzip_end - kestrum_report_font_gzip)};
}

const ReportFontCell& embedded_report_font_cell() {
  // Never destroyed: PDF workers may still read the bytes while the process exits.
  static const ReportFontCell* const cell = new ReportFontCell(embedded_report_font_gzip());
  return *cell;
}

}  // namespace kestrum::pdf
