#pragma once
// Menus as plain data: the application describes its menu bar and its dock
// menu with `Menu` and `MenuItem` values that carry framework actions, and
// hands them to the platform (`MenuModel`), which shows them and turns a
// chosen item back into its action.
//
//   Menu file{"File", {}};
//   file.items.push_back(MenuItem::action("New Window", workspace::NewWindow()));
//   file.items.push_back(MenuItem::separator());
//   file.items.push_back(MenuItem::action("Copy", editor::Copy(), StandardEditAction::Copy));
//
// Values: copying a menu clones every action in it. Main thread only (the
// actions are main-thread objects).

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "duve/action.h"
#include "duve/shared_string.h"

namespace duve {

// A standard edit command; the platform may route it to its own text fields.
enum class StandardEditAction : uint8_t { Cut, Copy, Paste, SelectAll, Undo, Redo };

// A menu whose contents the operating system supplies.
enum class OsMenuKind : uint8_t { Services };

struct OsMenu {
  SharedString name;
  OsMenuKind kind = OsMenuKind::Services;

  bool operator==(const OsMenu&) const = default;
};

struct MenuItem;

struct Menu {
  SharedString name;
  std::vector<MenuItem> items;

  // Same names, flags and equal actions throughout.
  friend bool operator==(const Menu& a, const Menu& b);
};

// The form the platform hands back from `get_menus`: a deep copy.
using OwnedMenu = Menu;

struct MenuItem {
  struct Separator {
    bool operator==(const Separator&) const = default;
  };
  struct Submenu {
    Menu menu;
    friend bool operator==(const Submenu&, const Submenu&) = default;
  };
  struct SystemMenu {
    OsMenu menu;
    bool operator==(const SystemMenu&) const = default;
  };
  struct ActionItem {
    SharedString name;
    BoxedAction action;
    std::optional<StandardEditAction> os_action;
    bool checked = false;

    ActionItem(SharedString name, BoxedAction action, std::optional<StandardEditAction> os_action, bool checked);
    ActionItem(const ActionItem& other);
    ActionItem& operator=(const ActionItem& other);
    ActionItem(ActionItem&&) noexcept = default;
    ActionItem& operator=(ActionItem&&) noexcept = default;
    friend bool operator==(const ActionItem& a, const ActionItem& b);
  };

  std::variant<Separator, Submenu, SystemMenu, ActionItem> kind;

  static MenuItem separator() { return MenuItem{Separator{}}; }
  static MenuItem submenu(Menu menu) { return MenuItem{Submenu{std::move(menu)}}; }
  static MenuItem os_submenu(SharedString name, OsMenuKind kind) {
    return MenuItem{SystemMenu{{std::move(name), kind}}};
  }
  static MenuItem action(SharedString name, const Action& action,
                         std::optional<StandardEditAction> os_action = std::nullopt) {
    return MenuItem{ActionItem(std::move(name), action.boxed_clone(), os_action, false)};
  }
  // The item shown with a check mark (action items only; others are unchanged).
  MenuItem checked(bool checked) &&;

  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

}  // namespace duve
