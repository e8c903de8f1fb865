// Fixed-decimal text: rounded from the exact binary value with ties to even, never an exponent.
#include "base/format_fixed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrum::base {
namespace {

TEST(FormatFixed, RoundsTheExactBinaryValueWithTiesToEven) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {2.5, 2, "2.50"},
      {278.4375, 3, "278.438"},  // an exact tie goes to the even digit
      {260.78125, 3, "260.781"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {2.675, 2, "2.67"},  // 2.67499999… in binary: not a tie
      {-1e-7, 6, "-0.000000"},
      {1e21, 1, "1000000000000000000000.0"},
      {12.0, 0, "12"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
      {-std::numeric_limits<double>::infinity(), 2, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.value;
}

}  // namespace
}  // namespace kestrum::base
