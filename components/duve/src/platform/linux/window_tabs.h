#pragma once
// Native window tabs. Linux window managers do not group an application's
// windows into tab groups, so a window is never in one: `tabbed_windows`
// answers none and the tab bar is never visible. The framework's tab
// callbacks are still kept, so that tab commands the window offers itself
// (its menu, its key bindings) reach the framework's tab bookkeeping the
// same way everywhere.
//
// The window owns one and forwards the platform window's tab operations:
//
//   std::optional<std::vector<NativeTab>> tabbed_windows() override { return tabs_.tabbed_windows(); }
//   void on_select_next_tab(std::move_only_function<void()> cb) override {
//     tabs_.set(TabCommand::SelectNextTab, std::move(cb));
//   }
//
// Main thread only. A callback runs outside the window's own state: one
// stored while it runs is dropped and the running one is put back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "duve/platform/window.h"

namespace duve::linux_platform {

enum class TabCommand : uint8_t { MoveTabToNewWindow, MergeAllWindows, SelectPreviousTab, SelectNextTab, ToggleTabBar };

class WindowTabs {
 public:
  std::optional<std::vector<NativeTab>> tabbed_windows() const { return std::nullopt; }
  bool tab_bar_visible() const { return false; }

  // Stores the callback of `command`, dropping the one stored before.
  void set(TabCommand command, std::move_only_function<void()> callback);
  // Runs the callback of `command`; false when there is none.
  bool run(TabCommand command);

 private:
  std::array<std::move_only_function<void()>, 5> callbacks_;
};

}  // namespace duve::linux_platform
