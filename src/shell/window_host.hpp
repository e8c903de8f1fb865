// The desktop window: one GtkApplication (unique on the session bus, so a second start
// raises the running window and ends with 0), the window "main" with its web view showing
// kestrum://localhost/, commands as POST kestrum://localhost/ipc/<command>, navigation away
// from our origin refused, and GTK's native file-open dialog as "plugin:dialog|open".
#pragma once

#include <string_view>
#include <vector>

#include "shell/startup.hpp"

namespace kestrum::shell {

// Runs the window until it is closed; answers the exit status.
int run_window_host(const ApplicationContext& context);

// Where the window first opens: its first size is 1440 x 900, no larger than the work area of
// the monitor it opens on, centred there; its minimum size is 1050 x 700, or the work area
// where that is smaller, so a small screen shows all of it. A window that cannot have its
// first size is also maximised, so that a window manager fits its frame (title bar included)
// into the work area too.
struct WorkArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct FirstWindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool maximize = false;
  friend bool operator==(const FirstWindowGeometry&, const FirstWindowGeometry&) = default;
};

inline constexpr int kFirstWidth = 1440;
inline constexpr int kFirstHeight = 900;
inline constexpr int kMinWidth = 1050;
inline constexpr int kMinHeight = 700;

// A work area without a size (none was reported) leaves the first size and no position
// of its own to choose: x and y are then 0 and the window manager places it.
FirstWindowGeometry first_window_geometry(const WorkArea& area);

// What the web view's context menu keeps: over a text field its editing entries, labelled in
// the page's language (a Chinese page's "zh-CN": Simplified Chinese; else English); nothing
// anywhere else. No Back, Reload or inspector: the window is no browser, and a reload would
// throw the workspace away unasked.
enum class EditingAction { cut, copy, paste, select_all };
struct EditingEntry {
  EditingAction action;
  std::string_view label;
  friend bool operator==(const EditingEntry&, const EditingEntry&) = default;
};
std::vector<EditingEntry> context_menu_entries(bool over_text_field, std::string_view page_language);

}  // namespace kestrum::shell
