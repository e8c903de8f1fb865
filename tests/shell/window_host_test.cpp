// The window's own rules: its first place on its monitor (the first size where the work area
// holds it, centred in the work area wherever the monitor lies, clamped to a smaller one and
// then maximised, the minimum clamped on a screen below it, and the first size alone where no
// work area is known), and what its context menu keeps, in the page's language.
#include <gtest/gtest.h>

#include "shell/window_host.hpp"

namespace kestrum::shell {
namespace {

TEST(FirstWindowGeometry, FitsTheWorkAreaOfItsMonitorAndIsCentredThere) {
  const struct {
    const char* name;
    WorkArea area;
    FirstWindowGeometry expected;
  } cases[] = {
      {"a full HD screen", {0, 0, 1920, 1080}, {240, 90, 1440, 900, 1050, 700, false}},
      {"the first size exactly", {0, 0, 1440, 900}, {0, 0, 1440, 900, 1050, 700, false}},
      {"below a top panel", {0, 32, 1920, 1048}, {240, 106, 1440, 900, 1050, 700, false}},
      {"a second monitor to the right", {1920, 0, 2560, 1440}, {2480, 270, 1440, 900, 1050, 700, false}},
      {"a monitor to the left", {-1600, 0, 1600, 1200}, {-1520, 150, 1440, 900, 1050, 700, false}},
      {"an odd remainder", {0, 0, 1441, 901}, {0, 0, 1440, 900, 1050, 700, false}},
      {"a laptop screen", {0, 0, 1366, 768}, {0, 0, 1366, 768, 1050, 700, true}},
      {"a laptop screen with a panel", {0, 27, 1366, 741}, {0, 27, 1366, 741, 1050, 700, true}},
      {"only too low", {0, 0, 1920, 800}, {240, 0, 1440, 800, 1050, 700, true}},
      {"only too narrow", {0, 0, 1280, 1024}, {0, 62, 1280, 900, 1050, 700, true}},
      {"smaller than the minimum", {0, 0, 1024, 600}, {0, 0, 1024, 600, 1024, 600, true}},
      {"narrower than the minimum only", {10, 20, 1000, 800}, {10, 20, 1000, 800, 1000, 700, true}},
      {"no work area reported", {0, 0, 0, 0}, {0, 0, 1440, 900, 1050, 700, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FirstWindowGeometry got = first_window_geometry(c.area);
    EXPECT_EQ(got, c.expected) << got.x << "," << got.y << " " << got.width << "x" << got.height << " min "
                               << got.min_width << "x" << got.min_height << (got.maximize ? " maximised" : "");
  }
}

TEST(ContextMenuEntries, AreTheEditingOnesOverATextFieldInThePagesLanguageAndNoneElsewhere) {
  using enum EditingAction;
  const std::vector<EditingEntry> english{{cut, "Cut"}, {copy, "Copy"}, {paste, "Paste"}, {select_all, "Select All"}};
  const std::vector<EditingEntry> chinese{{cut, "剪切"}, {copy, "复制"}, {paste, "粘贴"}, {select_all, "全选"}};
  const struct {
    bool over_text_field;
    const char* language;
    std::vector<EditingEntry> entries;
  } cases[] = {
      {true, "en", english},   {true, "zh-CN", chinese}, {true, "zh", chinese},
      {true, "", english},     {true, "zhx", english},   {false, "en", {}},
      {false, "zh-CN", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.over_text_field ? " over a field" : " elsewhere"));
    EXPECT_EQ(context_menu_entries(c.over_text_field, c.language), c.entries);
  }
}

}  // namespace
}  // namespace kestrum::shell
