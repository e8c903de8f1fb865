// The small text rules every report shares: CSV quoting, rows and the byte order mark, the
// number texts of tables and lines, the text form of paths, and report identifiers.
#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "application/reports/csv_report_row.hpp"
#include "application/reports/format_report_number.hpp"
#include "application/reports/new_report_id.hpp"
#include "application/reports/report_path_text.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::application {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ReportCsv, QuotesOnlyFieldsThatWouldSplitOrEndARow) {
  struct Case {
    std::string field;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"   ", "   "},
      {"a;b", "a;b"},
      {"\ttab", "\ttab"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"检测, 区域", "\"检测, 区域\""},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_escape_report_field(c.field), c.written) << c.field;
}

TEST(ReportCsv, RowsEndWithOneLineFeedAndFilesStartWithTheByteOrderMark) {
  const std::vector<std::string> cells{"ReportId", "a,b", "", "x"};
  EXPECT_EQ(csv_report_row(cells), "ReportId,\"a,b\",,x\n");
  EXPECT_EQ(csv_report_row(std::vector<std::string>{}), "\n");
  const std::string bytes = prepend_utf8_bom("H\n");
  EXPECT_EQ(bytes, "\xEF\xBB\xBFH\n");
  EXPECT_EQ(prepend_utf8_bom("").size(), 3u);
}

TEST(ReportNumbers, SixDecimalsWithoutTrailingZerosAndEmptyWhenNotFinite) {
  struct Case {
    std::optional<double> value;
    const char* text;
  };
  const Case cases[] = {
      {std::nullopt, ""}, {kNaN, ""},       {kInf, ""},           {-kInf, ""},          {0.0, "0"},
      {12.0, "12"},       {0.1, "0.1"},     {-3.25, "-3.25"},     {2.5, "2.5"},         {3.0, "3"},
      {0.1234567, "0.123457"}, {1e-7, "0"}, {-1e-7, "-0"},        {1e20, "100000000000000000000"},
      {0.0000125, "0.000013"},  // 1.25e-5 is slightly above the tie in binary
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_report_number(c.value), c.text) << (c.value ? std::to_string(*c.value) : "none");
  }
  EXPECT_EQ(format_report_fixed(2.5, 2), "2.50");
  EXPECT_EQ(format_report_fixed(12.5, 2), "12.50");
  EXPECT_EQ(format_report_fixed(kNaN, 2), "");
  EXPECT_EQ(format_report_fixed(-kInf, 3), "");
}

TEST(ReportPaths, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(report_path_text("/home/op/Pictures/KESTRUM Studio/检测"), "/home/op/Pictures/KESTRUM Studio/检测");
  EXPECT_EQ(report_path_text("/tmp/a\xFF" "b"), "/tmp/a\xEF\xBF\xBD" "b");
}

TEST(ReportIds, PrefixMillisecondsAndEightHexDigitsThatPassTheFolderCheck) {
  platform::FixedClock clock(1'700'000'000'123);
  platform::SequenceUuidSource uuids(0xABCDEF);
  for (std::string_view prefix : {kInspectionReportPrefix, kMeasurementReportPrefix, kJobReportPrefix}) {
    const ReportName name = new_report_id(prefix, clock, uuids);
    EXPECT_EQ(name.created_at_ms, 1'700'000'000'123u);
    EXPECT_TRUE(std::regex_match(name.report_id, std::regex(std::string(prefix) + "-1700000000123-[0-9a-f]{8}")))
        << name.report_id;
    EXPECT_TRUE(records::report_kind_folder(name.report_id, prefix)) << name.report_id;
  }
  platform::RandomUuidSource random;
  EXPECT_NE(new_report_id("inspection", clock, random).report_id, new_report_id("inspection", clock, random).report_id);
  EXPECT_EQ(report_kind_root("/home/op/Pictures", "Inspections"), "/home/op/Pictures/KESTRUM Studio/Inspections");
}

}  // namespace
}  // namespace kestrum::application
