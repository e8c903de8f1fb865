// A CSV export with the UTF-8 byte order mark in front, so spreadsheet programs read the
// operator's texts as UTF-8.
#include "application/batches/batch_files.hpp"
#include "base/csv_report_row.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_batch_csv_file(const platform::DurablePorts& ports, const Path& path,
                                                       std::string_view text, std::string_view kind,
                                                       BatchFileWrite mode) {
  return commit_batch_file(ports, path, base::prepend_utf8_bom(text), kind, mode);
}

}  // namespace kestrum::application
