/*
 * Compares the program's version constant with the literal 1.0.4 as text.
 */
#include "base/version.hpp"

#include <gtest/gtest.h>

#include <string_view>

TEST(Version, IsTheReleasedVersion) { EXPECT_EQ(std::string_view(kestrum::base::kProductVersion), "1.0.4"); }
