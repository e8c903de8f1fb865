// The report folder check of open_report_output: identifier first, then kind; both
// refusals are recoverable and leave nothing touched.
#include "records/report_receipt.hpp"

#include <array>
#include <string>
#include <utility>

namespace kestrum::records {

namespace {

// Plain ASCII ranges do not depend on the locale, and a negative char is simply refused. Dots and
// slashes fail too, so "../job" is no identifier.
bool is_report_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

struct KindFolder {
  std::string_view kind;
  std::string_view folder;
};

// The folder views point at string literals, so the one returned stays valid after the call. Kinds
// are compared exactly: "Job" matches nothing.
constexpr std::array<KindFolder, 3> kKindFolders = {{
    {"inspection", "Inspections"},
    {"measurement", "Measurements"},
    {"job", "JobReports"},
}};

}  // namespace

std::expected<std::string_view, model::CommandError> report_kind_folder(std::string_view report_id,
                                                                        std::string_view report_kind) {
  // Starting from the emptiness test matters, because the loop alone would let an empty identifier
  // through.
  bool id_ok = !report_id.empty();
  for (char c : report_id) id_ok = id_ok && is_report_id_char(c);
  if (!id_ok) {
    return std::unexpected(model::CommandError::make_recoverable(
        std::string(kReportIdInvalidCode), std::string(kReportIdInvalidMessage)));
  }
  for (const auto& entry : kKindFolders) {
    if (entry.kind == report_kind) return entry.folder;
  }
  return std::unexpected(model::CommandError::make_recoverable(
      std::string(kReportKindInvalidCode), std::string(kReportKindInvalidMessage)));
}

}  // namespace kestrum::records
