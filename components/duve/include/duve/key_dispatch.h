#pragma once
// `DispatchTree`: the per-frame tree of interactive elements that keyboard
// and action dispatch walk.
//
// The frame being drawn builds it: every interactive element pushes a node
// when it is prepainted and pops it afterwards, makes the same node current
// again with `set_active_node` before it paints, and records on it its key
// context, focus id, view and listeners. The finished tree of the rendered
// frame answers which bindings a typed keystroke triggers along the focused
// element's path, which keystrokes wait as the prefix of a longer binding,
// and which must be replayed when a prefix leads nowhere:
//
//   auto path = tree.dispatch_path(tree.focusable_node_id(focus).value_or(0));
//   auto result = tree.dispatch_key(std::move(pending), keystroke, path);
//   // run result.to_replay, then result.bindings; or keep result.pending
//
// The tree shares the application's keymap and action registry; matching
// borrows the keymap for reading for the length of one call and runs no
// callbacks. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "duve/action.h"
#include "duve/action_registry.h"
#include "duve/dispatch_phase.h"
#include "duve/entity_id.h"
#include "duve/focus_id.h"
#include "duve/fwd.h"
#include "duve/keymap.h"
#include "duve/keymap/binding.h"
#include "duve/keymap/context.h"
#include "duve/platform/keystroke.h"

namespace duve {

// A node's index: its position in the frame's creation order. The root is 0.
using DispatchNodeId = size_t;

using KeyListener = std::shared_ptr<const std::function<void(const KeyEvent&, DispatchPhase, Window&, App&)>>;
using ActionListener = std::shared_ptr<const std::function<void(const Action&, DispatchPhase, Window&, App&)>>;
using ModifiersChangedListener =
    std::shared_ptr<const std::function<void(const ModifiersChangedEvent&, Window&, App&)>>;

struct DispatchActionListener {
  ActionTypeId action_type;
  ActionListener listener;
};

struct DispatchNode {
  std::optional<DispatchNodeId> parent;
  // In registration order.
  std::vector<KeyListener> key_listeners;
  std::vector<DispatchActionListener> action_listeners;
  std::vector<ModifiersChangedListener> modifiers_changed_listeners;
  std::optional<KeyContext> context;
  std::optional<FocusId> focus_id;
  std::optional<EntityId> view_id;
};

// A keystroke to carry out again, with the bindings it alone matches.
struct Replay {
  Keystroke keystroke;
  std::vector<KeyBinding> bindings;
};

// What one typed keystroke leads to.
struct KeyDispatchResult {
  // To run now, highest precedence first.
  std::vector<KeyBinding> bindings;
  // The keystrokes that now wait for more input.
  std::vector<Keystroke> pending;
  // The pending keystrokes also complete a binding by themselves.
  bool pending_has_binding = false;
  // To carry out before anything else, in order.
  std::vector<Replay> to_replay;
  // The contexts used for matching, root first.
  std::vector<KeyContext> context_stack;
};

struct BindingsForInput {
  // Highest precedence first.
  std::vector<KeyBinding> bindings;
  // Some longer binding starts with the typed keystrokes.
  bool pending = false;
  std::vector<KeyContext> context_stack;
};

// A half-open range of node indices.
struct DispatchNodeRange {
  size_t start = 0;
  size_t end = 0;

  size_t size() const { return end - start; }
  bool operator==(const DispatchNodeRange&) const = default;
};

struct ReusedSubtree {
  DispatchNodeRange old_range;
  DispatchNodeRange new_range;
  // One of the copied nodes carries the focus id that was asked about.
  bool contains_focus = false;
};

class DispatchTree {
 public:
  DispatchTree(std::shared_ptr<SharedKeymap> keymap, std::shared_ptr<const ActionRegistry> action_registry);

  // ---- Building, while a frame is prepainted and painted ----

  // Empties the stacks, the nodes and the maps (keeping their storage).
  void clear();
  // Appends a child of the current node and makes it current.
  DispatchNodeId push_node();
  void pop_node();
  // Makes an existing node current again, closing the nodes that are not its
  // ancestors (painting never pops).
  void set_active_node(DispatchNodeId node_id);
  void set_key_context(KeyContext context);
  // A later node with the same focus id takes the id over.
  void set_focus_id(FocusId focus_id);
  // Recorded only on the outermost node of nested nodes of one view.
  void set_view_id(EntityId view_id);
  void on_key_event(KeyListener listener);
  void on_action(ActionTypeId action_type, ActionListener listener);
  void on_modifiers_changed(ModifiersChangedListener listener);
  // Drops the nodes from `length` on, with their map entries.
  void truncate(size_t length);
  // Copies the nodes of a cached view from the previous frame's tree,
  // moving their listeners over.
  ReusedSubtree reuse_subtree(DispatchNodeRange old_range, DispatchTree& source, std::optional<FocusId> focus);

  // ---- Queries ----

  size_t len() const { return nodes_.size(); }
  const DispatchNode& node(DispatchNodeId node_id) const;
  // The current node while building.
  std::optional<DispatchNodeId> active_node_id() const;
  std::optional<DispatchNodeId> focusable_node_id(FocusId focus_id) const;
  std::optional<DispatchNodeId> view_node_id(EntityId view_id) const;

  // The node indices from the root down to the node.
  std::vector<DispatchNodeId> dispatch_path(DispatchNodeId node_id) const;
  // The key contexts of the path's nodes that have one, root first.
  std::vector<KeyContext> context_stack(std::span<const DispatchNodeId> path) const;
  // The focus ids on the path of the focus id's node, root first; empty when
  // it has no node.
  std::vector<FocusId> focus_path(FocusId focus_id) const;
  // Whether `child`'s node is `parent`'s node or lies inside it.
  bool focus_contains(FocusId parent, FocusId child) const;

  // Some node on the path listens for the action's type.
  bool is_action_available(const Action& action, DispatchNodeId node_id) const;
  // One action per type listened for on the path, sorted by type identity;
  // types the registry cannot build are left out.
  std::vector<BoxedAction> available_actions(DispatchNodeId node_id) const;

  // ---- Matching typed keystrokes against the keymap ----

  BindingsForInput bindings_for_input(std::span<const Keystroke> input, std::span<const DispatchNodeId> path) const;
  KeyDispatchResult dispatch_key(std::vector<Keystroke> pending, const Keystroke& keystroke,
                                 std::span<const DispatchNodeId> path) const;
  // Replays the longest prefix that triggers bindings (or else the first
  // keystroke alone); returns the keystrokes left and the replay.
  std::pair<std::vector<Keystroke>, std::vector<Replay>> replay_prefix(std::vector<Keystroke> input,
                                                                       std::span<const DispatchNodeId> path) const;
  // Replays every pending keystroke (after a time-out).
  std::vector<Replay> flush_dispatch(std::vector<Keystroke> pending, std::span<const DispatchNodeId> path) const;
  // The binding whose keystrokes would trigger the action in this context
  // stack, for showing next to the action.
  std::optional<KeyBinding> highest_precedence_binding_for_action(const Action& action,
                                                                  std::span<const KeyContext> context_stack) const;

  const std::shared_ptr<SharedKeymap>& keymap() const { return keymap_; }
  const std::shared_ptr<const ActionRegistry>& action_registry() const { return action_registry_; }

 private:
  DispatchNode& active_node();
  void check_node(DispatchNodeId node_id) const;
  void open_node(DispatchNodeId node_id);

  std::vector<DispatchNodeId> node_stack_;
  std::vector<KeyContext> context_stack_;
  std::vector<EntityId> view_stack_;
  std::vector<DispatchNode> nodes_;
  std::unordered_map<FocusId, DispatchNodeId> focusable_node_ids_;
  std::unordered_map<EntityId, DispatchNodeId> view_node_ids_;
  std::shared_ptr<SharedKeymap> keymap_;
  std::shared_ptr<const ActionRegistry> action_registry_;
};

}  // namespace duve
