// Eight hex digits of randomness tell apart two reports named in the same millisecond.
#include "application/reports/new_report_id.hpp"

namespace kestrum::application {

ReportName new_report_id(std::string_view prefix, const platform::Clock& clock, platform::UuidSource& uuids) {
  const std::uint64_t now = clock.wall_clock_ms();
  const std::string random = platform::uuid_simple_hex(uuids.new_v4()).substr(0, 8);
  return ReportName{std::string(prefix) + "-" + std::to_string(now) + "-" + random, now};
}

platform::Path report_kind_root(const platform::Path& pictures, std::string_view kind_folder) {
  return pictures / kReportRootFolder / kind_folder;
}

}  // namespace kestrum::application
