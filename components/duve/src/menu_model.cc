#include "duve/menu_model.h"

#include <limits>
#include <utility>

namespace duve {
namespace {

// The binding shown beside an action: the first one that applies in the
// menu key context, else the first one at all; only a single keystroke can
// be shown.
std::optional<Keystroke> key_equivalent_for(const Action& action, const Keymap& keymap) {
  std::vector<const KeyBinding*> bindings = keymap.bindings_for_action(action);
  if (bindings.empty()) return std::nullopt;
  const KeyBinding* chosen = bindings.front();
  for (const KeyBinding* binding : bindings) {
    if (!binding->context_predicate || binding->context_predicate->eval(menu_key_context())) {
      chosen = binding;
      break;
    }
  }
  if (chosen->keystrokes.size() != 1) return std::nullopt;
  return chosen->keystrokes.front().keystroke;
}

}  // namespace

std::span<const KeyContext> menu_key_context() {
  static const std::vector<KeyContext> stack = [] {
    KeyContext workspace = KeyContext::new_with_defaults();
    KeyContext pane = KeyContext::new_with_defaults();
    KeyContext editor = KeyContext::new_with_defaults();
    // Adding keeps an entry that is present already.
    workspace.add("Workspace");
    pane.add("Pane");
    editor.add("Editor");
    pane.extend(editor);
    workspace.extend(pane);
    return std::vector<KeyContext>{std::move(workspace)};
  }();
  return stack;
}

PlatformMenuItem MenuModel::build_item(const MenuItem& item, BuildTarget& target, const Keymap& keymap) {
  PlatformMenuItem built;
  if (std::holds_alternative<MenuItem::Separator>(item.kind)) {
    built.kind = PlatformMenuItem::Kind::Separator;
  } else if (const auto* submenu = std::get_if<MenuItem::Submenu>(&item.kind)) {
    built.kind = PlatformMenuItem::Kind::Submenu;
    built.title = submenu->menu.name.str();
    for (const MenuItem& child : submenu->menu.items) built.children.push_back(build_item(child, target, keymap));
  } else if (const auto* system = std::get_if<MenuItem::SystemMenu>(&item.kind)) {
    // No system on Linux fills a menu: it stays an empty submenu.
    built.kind = PlatformMenuItem::Kind::SystemMenu;
    built.title = system->menu.name.str();
  } else {
    const auto& action_item = std::get<MenuItem::ActionItem>(item.kind);
    built.kind = PlatformMenuItem::Kind::Action;
    built.title = action_item.name.str();
    built.os_action = action_item.os_action;
    built.checked = action_item.checked;
    if (action_item.action) built.key_equivalent = key_equivalent_for(*action_item.action, keymap);

    built.tag = target.next_tag;
    if (target.kind == Target::DockMenu) {
      // The counter never passes the smallest tag; the next dock menu
      // restarts it.
      if (target.next_tag > std::numeric_limits<int64_t>::min()) --target.next_tag;
    } else {
      ++target.next_tag;
    }
    target.actions[built.tag] = action_item.action ? action_item.action->boxed_clone() : nullptr;
    target.tags.push_back(built.tag);
  }
  return built;
}

void MenuModel::set_menus(std::vector<Menu> menus, const Keymap& keymap) {
  std::lock_guard lock(mutex_);
  menu_actions_.clear();
  menu_tags_by_title_.clear();
  menus_by_title_.clear();
  menu_bar_.clear();
  next_menu_tag_ = 0;
  for (const Menu& menu : menus) {
    std::vector<int64_t> tags;
    BuildTarget target{Target::MainMenu, menu_actions_, tags, next_menu_tag_};
    PlatformMenu built{.title = menu.name.str(), .items = {}, .is_windows_menu = menu.name == "Window"};
    for (const MenuItem& item : menu.items) built.items.push_back(build_item(item, target, keymap));
    // A later menu of the same title takes the title's entries.
    menus_by_title_[built.title] = menu_bar_.size();
    menu_tags_by_title_[built.title] = std::move(tags);
    menu_bar_.push_back(std::move(built));
  }
  menus_ = std::move(menus);
}

std::optional<std::vector<OwnedMenu>> MenuModel::get_menus() const {
  std::lock_guard lock(mutex_);
  return menus_;
}

void MenuModel::set_app_menu_items(std::string_view title, std::vector<MenuItem> items, const Keymap& keymap) {
  std::lock_guard lock(mutex_);
  auto shown = menus_by_title_.find(title);
  if (shown == menus_by_title_.end()) return;

  if (auto old = menu_tags_by_title_.find(title); old != menu_tags_by_title_.end()) {
    for (int64_t tag : old->second) menu_actions_.erase(tag);
    menu_tags_by_title_.erase(old);
  }
  std::vector<int64_t> tags;
  BuildTarget target{Target::MainMenu, menu_actions_, tags, next_menu_tag_};
  PlatformMenu& menu = menu_bar_[shown->second];
  menu.items.clear();
  for (const MenuItem& item : items) menu.items.push_back(build_item(item, target, keymap));
  menu_tags_by_title_.emplace(std::string(title), std::move(tags));

  if (menus_) {
    for (Menu& owned : *menus_) {
      if (owned.name == title) {
        owned.items = std::move(items);
        break;
      }
    }
  }
}

void MenuModel::set_dock_menu(std::vector<MenuItem> items, const Keymap& keymap) {
  std::lock_guard lock(mutex_);
  if (next_dock_menu_tag_ == std::numeric_limits<int64_t>::min()) {
    dock_menu_actions_.clear();
    dock_menu_tag_generations_.clear();
    next_dock_menu_tag_ = -1;
  }
  std::vector<int64_t> tags;
  BuildTarget target{Target::DockMenu, dock_menu_actions_, tags, next_dock_menu_tag_};
  std::vector<PlatformMenuItem> built;
  for (const MenuItem& item : items) built.push_back(build_item(item, target, keymap));

  dock_menu_tag_generations_.push_back(std::move(tags));
  while (dock_menu_tag_generations_.size() > kDockMenuGenerations) {
    for (int64_t tag : dock_menu_tag_generations_.front()) dock_menu_actions_.erase(tag);
    dock_menu_tag_generations_.pop_front();
  }
  dock_menu_ = std::move(built);
}

std::vector<PlatformMenu> MenuModel::menu_bar() const {
  std::lock_guard lock(mutex_);
  return menu_bar_;
}

BoxedAction MenuModel::action_for_tag(int64_t tag) const {
  const auto& actions = tag < 0 ? dock_menu_actions_ : menu_actions_;
  auto it = actions.find(tag);
  if (it == actions.end() || !it->second) return nullptr;
  return it->second->boxed_clone();
}

void MenuModel::handle_menu_item(int64_t tag) {
  if (!menu_command_.is_set()) return;
  BoxedAction action;
  {
    std::lock_guard lock(mutex_);
    action = action_for_tag(tag);
  }
  if (action) menu_command_.call(*action);
}

bool MenuModel::validate_menu_item(int64_t tag) {
  if (!validate_menu_command_.is_set()) return false;
  BoxedAction action;
  {
    std::lock_guard lock(mutex_);
    action = action_for_tag(tag);
  }
  if (!action) return false;
  return validate_menu_command_.call(*action).value_or(false);
}

void MenuModel::menu_will_open() { will_open_menu_.call(); }

std::optional<std::vector<PlatformMenuItem>> MenuModel::handle_dock_menu() {
  will_open_dock_menu_.call();
  std::lock_guard lock(mutex_);
  return dock_menu_;
}

}  // namespace duve
