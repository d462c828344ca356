#include "duve/key_dispatch.h"

#include <algorithm>

#include "key_dispatch/matching.h"
#include "util/fatal.h"

namespace duve {
namespace {

std::vector<KeyBinding> copy_bindings(const Keymap& keymap, const key_dispatch::Matches& matches) {
  std::vector<KeyBinding> result;
  result.reserve(matches.positions.size());
  for (size_t position : matches.positions) result.push_back(keymap.bindings()[position]);
  return result;
}

std::pair<std::vector<Keystroke>, std::vector<Replay>> replay_prefix_in(const Keymap& keymap,
                                                                        std::vector<Keystroke> input,
                                                                        std::span<const KeyContext> stack) {
  std::vector<Replay> replays;
  for (size_t length = input.size(); length > 0; --length) {
    auto matches = key_dispatch::match_bindings(keymap, std::span(input).first(length), stack);
    if (matches.positions.empty()) continue;
    // The keystrokes before the last one of the prefix are consumed by it.
    replays.push_back({input[length - 1], copy_bindings(keymap, matches)});
    input.erase(input.begin(), input.begin() + static_cast<ptrdiff_t>(length));
    return {std::move(input), std::move(replays)};
  }
  replays.push_back({input.front(), {}});
  input.erase(input.begin());
  return {std::move(input), std::move(replays)};
}

// Leaves the result's context stack empty: the caller moves its own in.
KeyDispatchResult dispatch_key_in(const Keymap& keymap, std::vector<Keystroke> input, const Keystroke& keystroke,
                                  std::span<const KeyContext> stack) {
  input.push_back(keystroke);
  auto matches = key_dispatch::match_bindings(keymap, input, stack);
  KeyDispatchResult result;
  if (matches.pending) {
    // The bindings the input completes are found again through the replay
    // if the input ends here.
    result.pending_has_binding = !matches.positions.empty();
    result.pending = std::move(input);
  } else if (!matches.positions.empty()) {
    result.bindings = copy_bindings(keymap, matches);
  } else if (input.size() > 1) {
    // The earlier keystrokes lead nowhere now: replay what they trigger on
    // their own and dispatch the new keystroke after them.
    input.pop_back();
    auto [rest, replays] = replay_prefix_in(keymap, std::move(input), stack);
    result = dispatch_key_in(keymap, std::move(rest), keystroke, stack);
    replays.insert(replays.end(), std::make_move_iterator(result.to_replay.begin()),
                   std::make_move_iterator(result.to_replay.end()));
    result.to_replay = std::move(replays);
  }
  return result;
}

}  // namespace

DispatchTree::DispatchTree(std::shared_ptr<SharedKeymap> keymap, std::shared_ptr<const ActionRegistry> action_registry)
    : keymap_(std::move(keymap)), action_registry_(std::move(action_registry)) {}

// ---- Building ----

void DispatchTree::clear() {
  node_stack_.clear();
  context_stack_.clear();
  view_stack_.clear();
  nodes_.clear();
  focusable_node_ids_.clear();
  view_node_ids_.clear();
}

DispatchNode& DispatchTree::active_node() {
  if (node_stack_.empty()) util::fatal("dispatch tree has no current node");
  return nodes_[node_stack_.back()];
}

void DispatchTree::check_node(DispatchNodeId node_id) const {
  if (node_id >= nodes_.size()) util::fatal("no such node in the dispatch tree");
}

DispatchNodeId DispatchTree::push_node() {
  DispatchNode node;
  if (!node_stack_.empty()) node.parent = node_stack_.back();
  DispatchNodeId node_id = nodes_.size();
  nodes_.push_back(std::move(node));
  node_stack_.push_back(node_id);
  return node_id;
}

void DispatchTree::pop_node() {
  const DispatchNode& node = active_node();
  if (node.context) context_stack_.pop_back();
  if (node.view_id) view_stack_.pop_back();
  node_stack_.pop_back();
}

void DispatchTree::open_node(DispatchNodeId node_id) {
  const DispatchNode& node = nodes_[node_id];
  node_stack_.push_back(node_id);
  if (node.view_id) view_stack_.push_back(*node.view_id);
  if (node.context) context_stack_.push_back(*node.context);
}

void DispatchTree::set_active_node(DispatchNodeId node_id) {
  check_node(node_id);
  std::optional<DispatchNodeId> parent = nodes_[node_id].parent;
  while (!node_stack_.empty() && node_stack_.back() != parent) pop_node();
  if (!parent || !node_stack_.empty()) {
    open_node(node_id);
    return;
  }
  // The parent was closed already: reopen the whole path from the root.
  for (std::optional<DispatchNodeId> at = node_id; at; at = nodes_[*at].parent) {
    const DispatchNode& node = nodes_[*at];
    node_stack_.push_back(*at);
    if (node.view_id) view_stack_.push_back(*node.view_id);
    if (node.context) context_stack_.push_back(*node.context);
  }
  std::reverse(node_stack_.begin(), node_stack_.end());
  std::reverse(view_stack_.begin(), view_stack_.end());
  std::reverse(context_stack_.begin(), context_stack_.end());
}

void DispatchTree::set_key_context(KeyContext context) {
  active_node().context = context;
  context_stack_.push_back(std::move(context));
}

void DispatchTree::set_focus_id(FocusId focus_id) {
  active_node().focus_id = focus_id;
  focusable_node_ids_.insert_or_assign(focus_id, node_stack_.back());
}

void DispatchTree::set_view_id(EntityId view_id) {
  DispatchNode& node = active_node();
  if (!view_stack_.empty() && view_stack_.back() == view_id) return;
  node.view_id = view_id;
  view_node_ids_.insert_or_assign(view_id, node_stack_.back());
  view_stack_.push_back(view_id);
}

void DispatchTree::on_key_event(KeyListener listener) { active_node().key_listeners.push_back(std::move(listener)); }

void DispatchTree::on_action(ActionTypeId action_type, ActionListener listener) {
  active_node().action_listeners.push_back({action_type, std::move(listener)});
}

void DispatchTree::on_modifiers_changed(ModifiersChangedListener listener) {
  active_node().modifiers_changed_listeners.push_back(std::move(listener));
}

void DispatchTree::truncate(size_t length) {
  if (length > nodes_.size()) util::fatal("dispatch tree truncated beyond its length");
  for (size_t i = length; i < nodes_.size(); ++i) {
    const DispatchNode& node = nodes_[i];
    if (node.focus_id) focusable_node_ids_.erase(*node.focus_id);
    if (node.view_id) view_node_ids_.erase(*node.view_id);
  }
  nodes_.erase(nodes_.begin() + static_cast<ptrdiff_t>(length), nodes_.end());
}

ReusedSubtree DispatchTree::reuse_subtree(DispatchNodeRange old_range, DispatchTree& source,
                                          std::optional<FocusId> focus) {
  DispatchNodeRange new_range{nodes_.size(), nodes_.size() + old_range.size()};
  bool contains_focus = false;
  std::vector<DispatchNodeId> source_stack;
  for (DispatchNodeId source_id = old_range.start; source_id < old_range.end; ++source_id) {
    source.check_node(source_id);
    DispatchNode& source_node = source.nodes_[source_id];
    while (!source_stack.empty() && source_stack.back() != source_node.parent) {
      source_stack.pop_back();
      pop_node();
    }
    source_stack.push_back(source_id);
    if (focus && source_node.focus_id == focus) contains_focus = true;

    push_node();
    if (source_node.context) set_key_context(*source_node.context);
    if (source_node.focus_id) set_focus_id(*source_node.focus_id);
    if (source_node.view_id) set_view_id(*source_node.view_id);
    DispatchNode& node = active_node();
    node.key_listeners = std::exchange(source_node.key_listeners, {});
    node.action_listeners = std::exchange(source_node.action_listeners, {});
    node.modifiers_changed_listeners = std::exchange(source_node.modifiers_changed_listeners, {});
  }
  for (; !source_stack.empty(); source_stack.pop_back()) pop_node();
  return {old_range, new_range, contains_focus};
}

// ---- Queries ----

const DispatchNode& DispatchTree::node(DispatchNodeId node_id) const {
  check_node(node_id);
  return nodes_[node_id];
}

std::optional<DispatchNodeId> DispatchTree::active_node_id() const {
  if (node_stack_.empty()) return std::nullopt;
  return node_stack_.back();
}

std::optional<DispatchNodeId> DispatchTree::focusable_node_id(FocusId focus_id) const {
  auto found = focusable_node_ids_.find(focus_id);
  if (found == focusable_node_ids_.end()) return std::nullopt;
  return found->second;
}

std::optional<DispatchNodeId> DispatchTree::view_node_id(EntityId view_id) const {
  auto found = view_node_ids_.find(view_id);
  if (found == view_node_ids_.end()) return std::nullopt;
  return found->second;
}

std::vector<DispatchNodeId> DispatchTree::dispatch_path(DispatchNodeId node_id) const {
  check_node(node_id);
  size_t depth = 0;
  for (std::optional<DispatchNodeId> at = node_id; at; at = nodes_[*at].parent) ++depth;
  std::vector<DispatchNodeId> path(depth);
  for (std::optional<DispatchNodeId> at = node_id; at; at = nodes_[*at].parent) path[--depth] = *at;
  return path;
}

std::vector<KeyContext> DispatchTree::context_stack(std::span<const DispatchNodeId> path) const {
  std::vector<KeyContext> stack;
  stack.reserve(path.size());
  for (DispatchNodeId node_id : path) {
    if (const auto& context = node(node_id).context) stack.push_back(*context);
  }
  return stack;
}

std::vector<FocusId> DispatchTree::focus_path(FocusId focus_id) const {
  std::vector<FocusId> path;
  auto node_id = focusable_node_id(focus_id);
  if (!node_id) return path;
  for (DispatchNodeId at : dispatch_path(*node_id)) {
    if (nodes_[at].focus_id) path.push_back(*nodes_[at].focus_id);
  }
  return path;
}

bool DispatchTree::focus_contains(FocusId parent, FocusId child) const {
  if (parent == child) return true;
  auto parent_node = focusable_node_id(parent);
  auto child_node = focusable_node_id(child);
  if (!parent_node || !child_node) return false;
  for (std::optional<DispatchNodeId> at = child_node; at; at = nodes_[*at].parent) {
    if (*at == *parent_node) return true;
  }
  return false;
}

bool DispatchTree::is_action_available(const Action& action, DispatchNodeId node_id) const {
  ActionTypeId type = action.type_id();
  for (DispatchNodeId at : dispatch_path(node_id)) {
    for (const DispatchActionListener& listener : nodes_[at].action_listeners) {
      if (listener.action_type == type) return true;
    }
  }
  return false;
}

std::vector<BoxedAction> DispatchTree::available_actions(DispatchNodeId node_id) const {
  std::vector<BoxedAction> actions;
  for (DispatchNodeId at : dispatch_path(node_id)) {
    for (const DispatchActionListener& listener : nodes_[at].action_listeners) {
      auto slot = std::lower_bound(actions.begin(), actions.end(), listener.action_type,
                                   [](const BoxedAction& a, ActionTypeId type) { return a->type_id() < type; });
      if (slot != actions.end() && (*slot)->type_id() == listener.action_type) continue;
      // A type the registry cannot build is simply not offered.
      if (auto built = action_registry_->build_action_for_type(listener.action_type)) {
        actions.insert(slot, std::move(*built));
      }
    }
  }
  return actions;
}

// ---- Matching ----

BindingsForInput DispatchTree::bindings_for_input(std::span<const Keystroke> input,
                                                  std::span<const DispatchNodeId> path) const {
  BindingsForInput result;
  result.context_stack = context_stack(path);
  auto keymap = keymap_->read();
  auto matches = key_dispatch::match_bindings(*keymap, input, result.context_stack);
  result.bindings = copy_bindings(*keymap, matches);
  result.pending = matches.pending;
  return result;
}

KeyDispatchResult DispatchTree::dispatch_key(std::vector<Keystroke> pending, const Keystroke& keystroke,
                                             std::span<const DispatchNodeId> path) const {
  std::vector<KeyContext> stack = context_stack(path);
  auto keymap = keymap_->read();
  KeyDispatchResult result = dispatch_key_in(*keymap, std::move(pending), keystroke, stack);
  result.context_stack = std::move(stack);
  return result;
}

std::pair<std::vector<Keystroke>, std::vector<Replay>> DispatchTree::replay_prefix(
    std::vector<Keystroke> input, std::span<const DispatchNodeId> path) const {
  if (input.empty()) return {};
  std::vector<KeyContext> stack = context_stack(path);
  auto keymap = keymap_->read();
  return replay_prefix_in(*keymap, std::move(input), stack);
}

std::vector<Replay> DispatchTree::flush_dispatch(std::vector<Keystroke> pending,
                                                 std::span<const DispatchNodeId> path) const {
  std::vector<KeyContext> stack = context_stack(path);
  auto keymap = keymap_->read();
  std::vector<Replay> replays;
  while (!pending.empty()) {
    auto [rest, more] = replay_prefix_in(*keymap, std::move(pending), stack);
    std::move(more.begin(), more.end(), std::back_inserter(replays));
    pending = std::move(rest);
  }
  return replays;
}

std::optional<KeyBinding> DispatchTree::highest_precedence_binding_for_action(
    const Action& action, std::span<const KeyContext> context_stack) const {
  auto keymap = keymap_->read();
  std::span<const size_t> positions = keymap->positions_for_action_type(action.type_id());
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    if (!keymap->is_visible_binding_for(*it, action)) continue;
    const KeyBinding& binding = keymap->bindings()[*it];
    // Would typing the binding's own keystrokes here run this action?
    std::vector<Keystroke> typed;
    typed.reserve(binding.keystrokes.size());
    for (const KeybindingKeystroke& keystroke : binding.keystrokes) typed.push_back(keystroke.keystroke);
    auto matches = key_dispatch::match_bindings(*keymap, typed, context_stack);
    if (!matches.positions.empty() &&
        keymap->bindings()[matches.positions.front()].action->partial_eq(*binding.action)) {
      return binding;
    }
  }
  return std::nullopt;
}

}  // namespace duve
