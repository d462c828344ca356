#pragma once
// The platform's side of the application menus and the dock menu: it builds
// what the window shows from the application's `Menu` values, keeps the table
// that maps each shown item back to its action, routes a chosen item to the
// application, asks the application whether an item is enabled, and tells it
// when a menu is about to open.
//
// Items are identified by tags: main-menu tags count up from 0 and restart
// with every `set_menus`; dock-menu tags count down from -1 and never
// restart, and the actions of the last 64 dock menus stay dispatchable (a
// dock menu that is already open may outlive the next rebuild). Linux has no
// global menu bar or dock menu, so the window draws `menu_bar()` itself,
// with the dock menu as one more section.
//
//   model.set_menus(std::move(menus), keymap);
//   model.on_app_menu_action([](const Action& a) { ... });
//   model.menu_will_open();                  // the user opens the menu
//   if (model.validate_menu_item(tag)) model.handle_menu_item(tag);
//
// Owned by the platform; main thread only. The model's lock is never held
// while an application callback runs, so callbacks may rebuild the menus.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "duve/keymap.h"
#include "duve/keymap/context.h"
#include "duve/menu.h"
#include "duve/platform/callback_slot.h"
#include "duve/platform/keystroke.h"

namespace duve {

// One shown item of a built menu.
struct PlatformMenuItem {
  enum class Kind : uint8_t { Separator, Submenu, SystemMenu, Action };

  Kind kind = Kind::Separator;
  std::string title;
  // Action items: what dispatch and validation look the action up by.
  int64_t tag = 0;
  // Action items: the keystroke shown beside the item, when the action's
  // chosen binding is a single keystroke.
  std::optional<Keystroke> key_equivalent;
  std::optional<StandardEditAction> os_action;
  bool checked = false;
  // Submenus; a system menu's stays empty.
  std::vector<PlatformMenuItem> children;

  bool operator==(const PlatformMenuItem&) const = default;
};

// One top-level menu of the bar.
struct PlatformMenu {
  std::string title;
  std::vector<PlatformMenuItem> items;
  // The menu titled "Window", where the platform lists the open windows.
  bool is_windows_menu = false;

  bool operator==(const PlatformMenu&) const = default;
};

// The key context stack menus choose key equivalents against: one context
// with the platform's defaults and "Workspace", "Pane" and "Editor". Built
// once per process.
std::span<const KeyContext> menu_key_context();

class MenuModel {
 public:
  static constexpr size_t kDockMenuGenerations = 64;

  // ---- platform operations
  // Replaces the whole menu bar.
  void set_menus(std::vector<Menu> menus, const Keymap& keymap);
  // A copy of the menus last set (with later item replacements); none
  // before the first `set_menus`.
  std::optional<std::vector<OwnedMenu>> get_menus() const;
  // Replaces the items of the top-level menu titled `title`; nothing
  // happens when there is no such menu.
  void set_app_menu_items(std::string_view title, std::vector<MenuItem> items, const Keymap& keymap);
  void set_dock_menu(std::vector<MenuItem> items, const Keymap& keymap);

  void on_app_menu_action(std::move_only_function<void(const Action&)> callback) {
    menu_command_.set(std::move(callback));
  }
  void on_validate_app_menu_command(std::move_only_function<bool(const Action&)> callback) {
    validate_menu_command_.set(std::move(callback));
  }
  void on_will_open_app_menu(std::move_only_function<void()> callback) { will_open_menu_.set(std::move(callback)); }
  void on_will_open_dock_menu(std::move_only_function<void()> callback) {
    will_open_dock_menu_.set(std::move(callback));
  }

  // ---- what the shown menus call
  std::vector<PlatformMenu> menu_bar() const;
  // The item was chosen: its action goes to the application. Tags without
  // an action (from menus since replaced) do nothing.
  void handle_menu_item(int64_t tag);
  // Whether the item is enabled: false without a callback or an action.
  bool validate_menu_item(int64_t tag);
  // A menu of the bar is about to open.
  void menu_will_open();
  // The dock menu is about to be shown: its listeners may rebuild it first;
  // the answer is the menu as it is afterwards (none when there is none).
  std::optional<std::vector<PlatformMenuItem>> handle_dock_menu();

 private:
  enum class Target : uint8_t { MainMenu, DockMenu };
  struct BuildTarget {
    Target kind;
    std::unordered_map<int64_t, BoxedAction>& actions;
    std::vector<int64_t>& tags;
    int64_t& next_tag;
  };

  static PlatformMenuItem build_item(const MenuItem& item, BuildTarget& target, const Keymap& keymap);
  // A clone of the action stored under `tag`, if any. Call under the lock.
  BoxedAction action_for_tag(int64_t tag) const;

  mutable std::mutex mutex_;
  std::optional<std::vector<OwnedMenu>> menus_;
  std::vector<PlatformMenu> menu_bar_;
  std::unordered_map<int64_t, BoxedAction> menu_actions_;
  std::map<std::string, std::vector<int64_t>, std::less<>> menu_tags_by_title_;
  std::map<std::string, size_t, std::less<>> menus_by_title_;
  int64_t next_menu_tag_ = 0;
  std::optional<std::vector<PlatformMenuItem>> dock_menu_;
  std::unordered_map<int64_t, BoxedAction> dock_menu_actions_;
  std::deque<std::vector<int64_t>> dock_menu_tag_generations_;
  int64_t next_dock_menu_tag_ = -1;

  CallbackSlot<void(const Action&)> menu_command_;
  CallbackSlot<bool(const Action&)> validate_menu_command_;
  CallbackSlot<void()> will_open_menu_;
  CallbackSlot<void()> will_open_dock_menu_;
};

}  // namespace duve
