// Action dispatch through a window: global capture, node capture, node
// bubble, global bubble.

#include <algorithm>

#include "duve/window.h"
#include "util/result_ext.h"

namespace duve {

void Window::dispatch_action_on_node(DispatchNodeId node, const Action& action, App& app) {
  const DispatchTree& tree = rendered_frame_->dispatch_tree;
  std::vector<DispatchNodeId> path = tree.len() == 0 ? std::vector<DispatchNodeId>{} : tree.dispatch_path(node);
  app.propagate_event = true;
  if (!app.dispatch_global_action_phase(action, DispatchPhase::Capture, false)) return;

  ActionTypeId type = action.type_id();
  for (DispatchNodeId at : path) {
    std::vector<DispatchActionListener> listeners = rendered_frame_->dispatch_tree.node(at).action_listeners;
    for (const auto& entry : listeners) {
      if (entry.action_type != type) continue;
      (*entry.listener)(action, DispatchPhase::Capture, *this, app);
      if (!app.propagate_event) return;
    }
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    std::vector<DispatchActionListener> listeners = rendered_frame_->dispatch_tree.node(*it).action_listeners;
    for (const auto& entry : listeners) {
      if (entry.action_type != type) continue;
      // A bubble listener handles the action unless it lets it go on.
      app.propagate_event = false;
      (*entry.listener)(action, DispatchPhase::Bubble, *this, app);
      if (!app.propagate_event) return;
    }
  }
  app.dispatch_global_action_phase(action, DispatchPhase::Bubble, true);
}

void Window::dispatch_action(BoxedAction action, App& app, std::source_location caller) {
  std::optional<FocusId> focus;
  if (focus_ && FocusHandle::for_id(*focus_, app.focus_map())) focus = focus_;
  WindowId window = id();
  std::shared_ptr<const Action> shared(std::move(action));
  app.defer([window, focus, shared, caller](App& app) {
    auto dispatched = app.update_window(window, [&](Window& w, App& app) {
      DispatchNodeId node = 0;
      if (focus) node = w.rendered_frame_->dispatch_tree.focusable_node_id(*focus).value_or(0);
      w.dispatch_action_on_node(node, *shared, app);
    });
    if (!dispatched) util::log_error_with_caller(caller, dispatched.error());
  });
}

bool Window::is_action_available(const Action& action, App& app) const {
  const DispatchTree& tree = rendered_frame_->dispatch_tree;
  if (tree.len() == 0) return false;
  DispatchNodeId node = 0;
  if (focus_ && FocusHandle::for_id(*focus_, app.focus_map())) node = tree.focusable_node_id(*focus_).value_or(0);
  return tree.is_action_available(action, node);
}

std::vector<BoxedAction> Window::available_actions(App& app) const {
  const DispatchTree& tree = rendered_frame_->dispatch_tree;
  std::vector<BoxedAction> actions;
  if (tree.len() > 0) actions = tree.available_actions(focused_path().first);
  for (const auto& [type, listeners] : app.global_action_listeners()) {
    auto at = std::lower_bound(actions.begin(), actions.end(), type,
                               [](const BoxedAction& a, ActionTypeId t) { return a->type_id() < t; });
    if (at != actions.end() && (*at)->type_id() == type) continue;
    auto built = app.action_registry()->build_action_for_type(type);
    if (!built) continue;
    actions.insert(at, std::move(*built));
  }
  return actions;
}

std::optional<KeyBinding> Window::highest_precedence_binding_for_action_in_context(const Action& action,
                                                                                   KeyContext context) const {
  std::vector<KeyContext> stack{std::move(context)};
  return rendered_frame_->dispatch_tree.highest_precedence_binding_for_action(action, stack);
}

void Window::on_action(ActionTypeId type, ActionListener listener) {
  next_frame_->dispatch_tree.on_action(type, std::move(listener));
}

}  // namespace duve
