// The artifact name rule: plain file names pass; hidden, path-like and control-laden names,
// and bytes that are no UTF-8, are refused before any of them becomes a path.
#include <gtest/gtest.h>

#include <string>

#include "application/archive/validate_archive_artifact_name.hpp"

namespace kestrum::application {
namespace {

TEST(ArchiveArtifactName, TheNameRuleAcceptsPlainNamesOnly) {
  for (const char* name : {"a.csv", "检测 报告.pdf", "a..b", "x-y_z.json"}) {
    EXPECT_TRUE(validate_archive_artifact_name(name)) << name;
  }
  for (std::string name : {"", ".a", "..", "a/b", "a\\b", "c:", "a\nb", "a\x7f", "\xc2\x9f", "\xff"}) {
    EXPECT_FALSE(validate_archive_artifact_name(name)) << name;
  }
}

}  // namespace
}  // namespace kestrum::application
