#include "duve/menu.h"

#include <utility>

namespace duve {

bool operator==(const Menu& a, const Menu& b) { return a.name == b.name && a.items == b.items; }

MenuItem::ActionItem::ActionItem(SharedString name, BoxedAction action, std::optional<StandardEditAction> os_action,
                                 bool checked)
    : name(std::move(name)), action(std::move(action)), os_action(os_action), checked(checked) {}

MenuItem::ActionItem::ActionItem(const ActionItem& other)
    : name(other.name),
      action(other.action ? other.action->boxed_clone() : nullptr),
      os_action(other.os_action),
      checked(other.checked) {}

MenuItem::ActionItem& MenuItem::ActionItem::operator=(const ActionItem& other) {
  if (this != &other) *this = ActionItem(other);
  return *this;
}

bool operator==(const MenuItem::ActionItem& a, const MenuItem::ActionItem& b) {
  bool same_action = a.action && b.action ? a.action->partial_eq(*b.action) : a.action == b.action;
  return a.name == b.name && same_action && a.os_action == b.os_action && a.checked == b.checked;
}

MenuItem MenuItem::checked(bool checked) && {
  if (auto* item = std::get_if<ActionItem>(&kind)) item->checked = checked;
  return std::move(*this);
}

}  // namespace duve
