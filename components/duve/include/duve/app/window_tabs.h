#pragma once
// `SystemWindowTabController`: which windows form which native tab group.
//
// The platform can join windows into tab groups. This application global
// keeps the groups so that the framework answers the platform's tab commands
// (next and previous tab, merge all windows, move a tab into a window of its
// own) and keeps the groups right as windows open and close. Window creation
// calls `add_tab`, the close callback `remove_tab`, the native tab callbacks
// the rest.
//
//   SystemWindowTabController::select_next_tab(app, window_id);
//
// Main thread only, through the application.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "duve/platform/window.h"
#include "duve/window_id.h"

namespace duve {

class App;

class SystemWindowTabController {
 public:
  static void init(App& app);
  // `tabs`: the platform's tab group of `window`, the window itself included.
  static void add_tab(App& app, WindowId window, std::vector<NativeTab> tabs);
  static std::optional<NativeTab> remove_tab(App& app, WindowId window);
  static void select_next_tab(App& app, WindowId window);
  static void select_previous_tab(App& app, WindowId window);
  static void merge_all_windows(App& app, WindowId window);
  static void move_tab_to_new_window(App& app, WindowId window);
  // Stamps every tab of the window as active now.
  static void note_active(App& app, WindowId window, scheduler::Instant now);

  // Filled once from the first window's platform window.
  std::optional<bool> tab_bar_visible;
  // Group number → tabs in tab order; never empty.
  std::map<uint64_t, std::vector<NativeTab>> tab_groups;

 private:
  static void select_tab(App& app, WindowId window, int step);
};

}  // namespace duve
