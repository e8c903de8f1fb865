// The small text rules every report shares: the text form of paths, and report identifiers.
#include <gtest/gtest.h>

#include <regex>

#include "application/reports/new_report_id.hpp"
#include "application/reports/report_path_text.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::application {
namespace {

TEST(ReportPaths, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(report_path_text("/home/op/Pictures/KESTRUM Studio/检测"), "/home/op/Pictures/KESTRUM Studio/检测");
  // The byte 0xFF cannot occur in UTF-8 and becomes U+FFFD, the bytes EF BF BD. The literal is
  // split before "b" because the hex escape would otherwise take that letter as another digit.
  EXPECT_EQ(report_path_text("/tmp/a\xFF" "b"), "/tmp/a\xEF\xBF\xBD" "b");
}

TEST(ReportIds, PrefixMillisecondsAndEightHexDigitsThatPassTheFolderCheck) {
  // The same number is expected twice: as the creation time and inside the id.
  platform::FixedClock clock(1'700'000'000'123);
  platform::SequenceUuidSource uuids(0xABCDEF);
  for (std::string_view prefix : {kInspectionReportPrefix, kMeasurementReportPrefix, kJobReportPrefix}) {
    const ReportName name = new_report_id(prefix, clock, uuids);
    EXPECT_EQ(name.created_at_ms, 1'700'000'000'123u);
    EXPECT_TRUE(std::regex_match(name.report_id, std::regex(std::string(prefix) + "-1700000000123-[0-9a-f]{8}")))
        << name.report_id;
    // An id that this check turned down could not be matched to its report folder, so generator
    // and check are tested together.
    EXPECT_TRUE(records::report_kind_folder(name.report_id, prefix)) << name.report_id;
  }
  platform::RandomUuidSource random;
  // The clock stands still, so the two ids can differ only in their hex digits.
  EXPECT_NE(new_report_id("inspection", clock, random).report_id, new_report_id("inspection", clock, random).report_id);
  EXPECT_EQ(report_kind_root("/home/op/Pictures", "Inspections"), "/home/op/Pictures/KESTRUM Studio/Inspections");
}

}  // namespace
}  // namespace kestrum::application
