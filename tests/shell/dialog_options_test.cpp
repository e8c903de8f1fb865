// The open dialog's options as the page sends them, its title and filter names in the page's
// language; members of the wrong kind are ignored.
#include <gtest/gtest.h>

#include "shell/dialog_options.hpp"

namespace kestrum::shell {
namespace {

TEST(DialogOptions, ReadsThePagesImportDialog) {
  DialogOptions options = parse_dialog_options(
      R"({"options":{"title":"加载配方文件","multiple":false,"directory":false,"defaultPath":"/home/u/recipes","filters":[{"name":"KESTRUM 配方","extensions":["json"]}]}})");
  EXPECT_EQ(options.title, "加载配方文件");
  EXPECT_EQ(options.default_path, "/home/u/recipes");
  ASSERT_EQ(options.filters.size(), 1u);
  EXPECT_EQ(options.filters[0].name, "KESTRUM 配方");
  EXPECT_EQ(options.filters[0].extensions, std::vector<std::string>{"json"});
  EXPECT_FALSE(options.multiple);
  EXPECT_FALSE(options.directory);
}

TEST(DialogOptions, WrongKindsAndBrokenBodiesGiveTheDefaults) {
  for (std::string_view body : {"", "not json", "[1]", R"({"options":7})",
                                R"({"options":{"title":5,"defaultPath":3,"filters":"x","multiple":"yes"}})"}) {
    DialogOptions options = parse_dialog_options(body);
    EXPECT_FALSE(options.title) << body;
    EXPECT_FALSE(options.default_path) << body;
    EXPECT_TRUE(options.filters.empty()) << body;
    EXPECT_FALSE(options.multiple) << body;
  }
}

}  // namespace
}  // namespace kestrum::shell
