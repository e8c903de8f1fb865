/*
 * Compares the six package constants with literal texts, so a build that hands over another name,
 * version or identifier fails here until the expected text is changed with it.
 */
#include "base/package_record.hpp"

#include <gtest/gtest.h>

#include <string_view>

// The values the build hands the program are the released record's.
TEST(PackageRecord, IsTheReleasedRecord) {
  using namespace kestrum::base;
  EXPECT_EQ(std::string_view(kProductName), "KESTRUM Studio");
  EXPECT_EQ(std::string_view(kProductVersion), "1.0.4");
  EXPECT_EQ(std::string_view(kApplicationIdentifier), "com.kestrum.studio");
  EXPECT_EQ(std::string_view(kPackageName), "kestrum-studio");
  EXPECT_EQ(std::string_view(kPackageAuthors), "KESTRUM");
  EXPECT_EQ(std::string_view(kPackageDescription), "Cross-platform visual inspection studio");
}
