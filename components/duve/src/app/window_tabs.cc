#include "duve/app/window_tabs.h"

#include <algorithm>

#include "duve/window.h"

namespace duve {
namespace {

std::vector<WindowId> sorted_ids(const std::vector<NativeTab>& tabs, std::optional<WindowId> except) {
  std::vector<WindowId> ids;
  for (const NativeTab& tab : tabs) {
    if (tab.id != except) ids.push_back(tab.id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// One more than the largest group number, so that no live group is replaced.
uint64_t next_group_number(const SystemWindowTabController& controller) {
  return controller.tab_groups.empty() ? 0 : controller.tab_groups.rbegin()->first + 1;
}

}  // namespace

void SystemWindowTabController::init(App& app) { app.set_global(SystemWindowTabController{}); }

void SystemWindowTabController::add_tab(App& app, WindowId window, std::vector<NativeTab> tabs) {
  auto own = std::find_if(tabs.begin(), tabs.end(), [&](const NativeTab& t) { return t.id == window; });
  if (own == tabs.end()) return;
  NativeTab own_tab = *own;
  std::vector<WindowId> others = sorted_ids(tabs, window);
  auto& controller = app.global_mut<SystemWindowTabController>();
  for (auto& [number, group] : controller.tab_groups) {
    if (sorted_ids(group, std::nullopt) == others) {
      group.push_back(std::move(own_tab));
      return;
    }
  }
  controller.tab_groups.emplace(next_group_number(controller), std::move(tabs));
}

std::optional<NativeTab> SystemWindowTabController::remove_tab(App& app, WindowId window) {
  auto& groups = app.global_mut<SystemWindowTabController>().tab_groups;
  std::optional<NativeTab> removed;
  for (auto& [number, group] : groups) {
    auto it = std::find_if(group.begin(), group.end(), [&](const NativeTab& t) { return t.id == window; });
    if (it == group.end()) continue;
    removed = std::move(*it);
    group.erase(it);
  }
  std::erase_if(groups, [](const auto& entry) { return entry.second.empty(); });
  return removed;
}

void SystemWindowTabController::select_tab(App& app, WindowId window, int step) {
  std::optional<AnyWindowHandle> target;
  for (const auto& [number, group] : app.global<SystemWindowTabController>().tab_groups) {
    auto it = std::find_if(group.begin(), group.end(), [&](const NativeTab& t) { return t.id == window; });
    if (it == group.end()) continue;
    size_t n = group.size();
    size_t position = static_cast<size_t>(it - group.begin());
    size_t next = step > 0 ? (position + 1) % n : (position == 0 ? n - 1 : position - 1);
    target = group[next].handle;
    break;
  }
  if (!target) return;
  (void)app.update_window(*target, [](Window& w, App&) { w.activate_window(); });
}

void SystemWindowTabController::select_next_tab(App& app, WindowId window) { select_tab(app, window, 1); }

void SystemWindowTabController::select_previous_tab(App& app, WindowId window) { select_tab(app, window, -1); }

void SystemWindowTabController::merge_all_windows(App& app, WindowId window) {
  auto& groups = app.global_mut<SystemWindowTabController>().tab_groups;
  auto own = std::find_if(groups.begin(), groups.end(), [&](const auto& entry) {
    return std::any_of(entry.second.begin(), entry.second.end(), [&](const NativeTab& t) { return t.id == window; });
  });
  if (own == groups.end()) return;
  std::vector<NativeTab> merged = own->second;
  const size_t own_count = merged.size();
  for (auto& [number, group] : groups) {
    for (NativeTab& tab : group) {
      if (std::find(merged.begin(), merged.begin() + static_cast<ptrdiff_t>(own_count), tab) ==
          merged.begin() + static_cast<ptrdiff_t>(own_count)) {
        merged.push_back(std::move(tab));
      }
    }
  }
  groups.clear();
  groups.emplace(0, std::move(merged));
}

void SystemWindowTabController::move_tab_to_new_window(App& app, WindowId window) {
  auto removed = remove_tab(app, window);
  if (!removed) return;
  auto& controller = app.global_mut<SystemWindowTabController>();
  controller.tab_groups.emplace(next_group_number(controller), std::vector<NativeTab>{std::move(*removed)});
}

void SystemWindowTabController::note_active(App& app, WindowId window, scheduler::Instant now) {
  for (auto& [number, group] : app.global_mut<SystemWindowTabController>().tab_groups) {
    for (NativeTab& tab : group) {
      if (tab.id == window) tab.last_active = now;
    }
  }
}

}  // namespace duve
