// The number texts of report tables and lines.
#include "base/format_report_number.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace kestrum::base {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ReportNumbers, SixDecimalsWithoutTrailingZerosAndEmptyWhenNotFinite) {
  struct Case {
    std::optional<double> value;
    const char* text;
  };
  // Rounding to six decimals comes before the zeros are dropped: 0.1234567 becomes 0.123457, and
  // -1e-7 becomes -0.000000, then -0 with its sign kept. Whole numbers lose the decimal point too.
  const Case cases[] = {
      {std::nullopt, ""}, {kNaN, ""},       {kInf, ""},           {-kInf, ""},          {0.0, "0"},
      {12.0, "12"},       {0.1, "0.1"},     {-3.25, "-3.25"},     {2.5, "2.5"},         {3.0, "3"},
      {0.1234567, "0.123457"}, {1e-7, "0"}, {-1e-7, "-0"},        {1e20, "100000000000000000000"},
      {0.0000125, "0.000013"},  // 1.25e-5 is slightly above the tie in binary
  };
  for (const Case& c : cases) {
    // std::to_string needs a number, so the failure text handles the empty optional separately.
    EXPECT_EQ(format_report_number(c.value), c.text) << (c.value ? std::to_string(*c.value) : "none");
  }
  // The fixed form keeps its trailing zeros but shares the empty text for values that are not
  // finite.
  EXPECT_EQ(format_report_fixed(2.5, 2), "2.50");
  EXPECT_EQ(format_report_fixed(12.5, 2), "12.50");
  EXPECT_EQ(format_report_fixed(kNaN, 2), "");
  EXPECT_EQ(format_report_fixed(-kInf, 3), "");
}

}  // namespace
}  // namespace kestrum::base
