#include "duve/keymap.h"

#include <algorithm>

#include "util/fatal.h"

namespace duve {

void Keymap::index(const KeyBinding& binding, size_t position) {
  if (!binding.keystrokes.empty()) {
    const std::string& key = binding.keystrokes.front().key();
    auto slot = positions_by_first_key_.find(std::string_view(key));
    if (slot == positions_by_first_key_.end()) slot = positions_by_first_key_.emplace(key, std::vector<size_t>()).first;
    slot->second.push_back(position);
  }
  if (binding.action->is<NoAction>()) {
    no_action_positions_.push_back(position);
  } else {
    positions_by_action_type_[binding.action->type_id()].push_back(position);
  }
}

void Keymap::add_bindings(std::vector<KeyBinding> bindings) {
  bindings_.reserve(bindings_.size() + bindings.size());
  for (KeyBinding& binding : bindings) {
    index(binding, bindings_.size());
    bindings_.push_back(std::move(binding));
  }
  ++version_;
}

void Keymap::remove_bindings_by_meta(uint32_t meta) {
  std::erase_if(bindings_, [&](const KeyBinding& binding) { return binding.meta == meta; });
  positions_by_action_type_.clear();
  no_action_positions_.clear();
  positions_by_first_key_.clear();
  for (size_t position = 0; position < bindings_.size(); ++position) index(bindings_[position], position);
  ++version_;
}

std::span<const size_t> Keymap::positions_for_action_type(ActionTypeId type) const {
  auto found = positions_by_action_type_.find(type);
  if (found == positions_by_action_type_.end()) return {};
  return found->second;
}

std::span<const size_t> Keymap::positions_for_first_key(std::string_view key) const {
  auto found = positions_by_first_key_.find(key);
  if (found == positions_by_first_key_.end()) return {};
  return found->second;
}

bool Keymap::is_visible_binding_for(size_t position, const Action& action) const {
  const KeyBinding& binding = bindings_[position];
  if (!binding.action->partial_eq(action)) return false;
  auto later = std::upper_bound(no_action_positions_.begin(), no_action_positions_.end(), position);
  for (; later != no_action_positions_.end(); ++later) {
    const KeyBinding& unbinding = bindings_[*later];
    if (!unbinding.keystrokes_equal(binding.keystrokes)) continue;
    // An unbinding without context covers every context; one with a context
    // covers only bindings whose context it contains.
    if (!unbinding.context_predicate) return false;
    if (binding.context_predicate && unbinding.context_predicate->is_superset(*binding.context_predicate)) return false;
  }
  return true;
}

std::vector<const KeyBinding*> Keymap::bindings_for_action(const Action& action) const {
  std::vector<const KeyBinding*> result;
  for (size_t position : positions_for_action_type(action.type_id())) {
    if (is_visible_binding_for(position, action)) result.push_back(&bindings_[position]);
  }
  return result;
}

SharedKeymap::ReadGuard::ReadGuard(const SharedKeymap& owner) : owner_(owner) {
  if (owner_.borrows_ < 0) util::fatal("keymap already mutably borrowed");
  ++owner_.borrows_;
}

SharedKeymap::ReadGuard::~ReadGuard() { --owner_.borrows_; }

SharedKeymap::WriteGuard::WriteGuard(SharedKeymap& owner) : owner_(owner) {
  if (owner_.borrows_ != 0) util::fatal("keymap already borrowed");
  owner_.borrows_ = -1;
}

SharedKeymap::WriteGuard::~WriteGuard() { owner_.borrows_ = 0; }

}  // namespace duve
