// The CSV text of report tables: quoting, rows and the byte order mark.
#include "base/csv_report_row.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrum::base {
namespace {

TEST(ReportCsv, QuotesOnlyFieldsThatWouldSplitOrEndARow) {
  struct Case {
    std::string field;
    std::string written;
  };
  // Commas, quotes, line feeds and carriage returns bring quoting; blanks, tabs and semicolons do
  // not. Inner quotes are doubled before the outer pair is added, so a lone quote becomes four.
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
  // No cells still make a row, which is just the line feed.
  EXPECT_EQ(csv_report_row(std::vector<std::string>{}), "\n");
  const std::string bytes = prepend_utf8_bom("H\n");
  EXPECT_EQ(bytes, "\xEF\xBB\xBFH\n");
  // The three mark bytes are written even when no text follows.
  EXPECT_EQ(prepend_utf8_bom("").size(), 3u);
}

}  // namespace
}  // namespace kestrum::base
