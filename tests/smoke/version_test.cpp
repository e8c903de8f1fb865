/*
 * Pins the product version string, so a release must update both.
 */
#include <gtest/gtest.h>

#include <string_view>

namespace kestrum {
extern const char* const kProductVersion;
}

TEST(Version, IsTheReleasedVersion) { EXPECT_EQ(std::string_view(kestrum::kProductVersion), "1.0.4"); }
