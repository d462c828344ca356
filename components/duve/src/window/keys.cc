// Keystroke dispatch: lone modifier taps, interceptors, key bindings along
// the focused path, pending multi-keystroke input with its time-out, and key
// listeners.

#include "duve/input.h"
#include "duve/window.h"
#include "util/result_ext.h"

namespace duve {
namespace {

KeyEvent key_event_of(const PlatformInput& input) {
  if (auto* down = std::get_if<KeyDownEvent>(&input)) return KeyEvent(*down);
  if (auto* up = std::get_if<KeyUpEvent>(&input)) return KeyEvent(*up);
  return KeyEvent(std::get<ModifiersChangedEvent>(input));
}

std::string_view modifier_name(const KeyModifiers& m) {
  if (m.shift) return "shift";
  if (m.control) return "control";
  if (m.alt) return "alt";
  if (m.platform) return "platform";
  return "function";
}

}  // namespace

std::pair<DispatchNodeId, std::vector<DispatchNodeId>> Window::focused_path() const {
  const DispatchTree& tree = rendered_frame_->dispatch_tree;
  DispatchNodeId node = 0;
  if (focus_) node = tree.focusable_node_id(*focus_).value_or(0);
  if (tree.len() == 0) return {0, {}};
  return {node, tree.dispatch_path(node)};
}

std::vector<KeyContext> Window::context_stack() const {
  auto [node, path] = focused_path();
  return rendered_frame_->dispatch_tree.context_stack(path);
}

std::optional<std::vector<KeyContext>> Window::context_stack_for_focus_handle(const FocusHandle& handle) const {
  const DispatchTree& tree = rendered_frame_->dispatch_tree;
  auto node = tree.focusable_node_id(handle.id());
  if (!node) return std::nullopt;
  return tree.context_stack(tree.dispatch_path(*node));
}

std::vector<Keystroke> Window::pending_keystrokes() const {
  return pending_input_ ? pending_input_->keystrokes : std::vector<Keystroke>{};
}

bool Window::input_handler_accepts_text(App& app) {
  std::unique_ptr<PlatformInputHandler> handler = platform_window_->take_input_handler();
  if (!handler) return false;
  bool accepts = handler->accepts_text_input(*this, app);
  platform_window_->set_input_handler(std::move(handler));
  return accepts;
}

void Window::insert_text_through_handler(const std::string& text, App& app) {
  std::unique_ptr<PlatformInputHandler> handler = platform_window_->take_input_handler();
  if (!handler) return;
  handler->dispatch_input(text, *this, app);
  platform_window_->set_input_handler(std::move(handler));
}

void Window::dispatch_key_event(const PlatformInput& input, App& app) {
  if (invalidator_->dirty) {
    ElementArena& arena = draw(app);
    BorrowGuard guard(arena.flag);
    arena.arena.clear();
  }
  auto [node, path] = focused_path();
  KeyEvent event = key_event_of(input);
  const KeyDownEvent* key_down = event.key_down();

  std::optional<Keystroke> keystroke;
  if (const ModifiersChangedEvent* changed = event.modifiers_changed()) {
    const KeyModifiers& now = changed->modifiers;
    const KeyModifiers& before = modifier_tap_.last_modifiers;
    if (!now.modified() && before.number_of_modifiers() == 1 && !modifier_tap_.key_went_down) {
      keystroke = Keystroke{{}, std::string(modifier_name(before)), std::nullopt};
    }
    if (!before.modified() && now.number_of_modifiers() == 1) modifier_tap_.key_went_down = false;
    modifier_tap_.last_modifiers = now;
  } else if (key_down) {
    modifier_tap_.key_went_down = true;
    keystroke = key_down->keystroke;
  }
  if (!keystroke) {
    finish_dispatch_key_event(event, path, context_stack(), app);
    return;
  }

  app.propagate_event = true;
  if (key_down) {
    std::vector<KeyContext> contexts = context_stack();
    KeystrokeEvent intercepted{*keystroke, nullptr, contexts};
    app.keystroke_interceptors().call_subscribers(
        NoKey{}, [&](KeystrokeObserver& interceptor) { return interceptor(intercepted, *this, app); });
    if (!app.propagate_event) {
      finish_dispatch_key_event(event, path, context_stack(), app);
      return;
    }
  }

  std::optional<PendingInput> pending = std::exchange(pending_input_, std::nullopt);
  if (pending && pending->focus && pending->focus != focus_) pending.reset();
  std::vector<Keystroke> typed = pending ? pending->keystrokes : std::vector<Keystroke>{};
  KeyDispatchResult result = rendered_frame_->dispatch_tree.dispatch_key(std::move(typed), *keystroke, path);

  if (!result.to_replay.empty()) {
    replay_pending_input(std::move(result.to_replay), app);
    app.propagate_event = true;
  }

  if (!result.pending.empty()) {
    PendingInput record = pending ? std::move(*pending) : PendingInput{};
    record.timer = {};
    record.keystrokes = std::move(result.pending);
    record.focus = focus_;
    bool text_needs_timeout = key_down && keystroke->key_char && input_handler_accepts_text(app);
    record.needs_timeout = record.needs_timeout || result.pending_has_binding || text_needs_timeout;
    if (record.needs_timeout) {
      auto timeout = [](AsyncWindowContext cx) -> scheduler::Task<void> {
        scheduler::Task<void> timer = cx.app().background_executor().timer(std::chrono::seconds(1));
        co_await std::move(timer);
        auto done = cx.update([](Window& window, App& app) { window.pending_input_timed_out(app); });
        if (!done) util::log_error_with_caller(std::source_location::current(), done.error());
      };
      record.timer = spawn(app, timeout);
    }
    pending_input_ = std::move(record);
    pending_input_changed(app);
    app.propagate_event = false;
    return;
  }
  pending.reset();

  if (key_down && key_down->prefer_character_input && input_handler_accepts_text(app)) {
    finish_dispatch_key_event(event, path, result.context_stack, app);
    pending_input_changed(app);
    return;
  }

  for (const KeyBinding& binding : result.bindings) {
    dispatch_action_on_node(node, *binding.action, app);
    if (!app.propagate_event) {
      dispatch_keystroke_observers(event, binding.action.get(), result.context_stack, app);
      pending_input_changed(app);
      return;
    }
  }
  finish_dispatch_key_event(event, path, result.context_stack, app);
  pending_input_changed(app);
}

void Window::pending_input_timed_out(App& app) {
  std::optional<PendingInput> pending = std::exchange(pending_input_, std::nullopt);
  if (!pending) return;
  // This runs inside the time-out task itself: let it finish.
  pending->timer.detach();
  if (pending->focus != focus_) return;
  auto [node, path] = focused_path();
  std::vector<Replay> replays = rendered_frame_->dispatch_tree.flush_dispatch(std::move(pending->keystrokes), path);
  pending_input_changed(app);
  replay_pending_input(std::move(replays), app);
}

void Window::finish_dispatch_key_event(const KeyEvent& event, std::span<const DispatchNodeId> path,
                                       std::span<const KeyContext> contexts, App& app) {
  dispatch_key_down_up_event(event, path, app);
  if (!app.propagate_event) return;
  if (const ModifiersChangedEvent* changed = event.modifiers_changed()) {
    for (auto it = path.rbegin(); it != path.rend() && app.propagate_event; ++it) {
      std::vector<ModifiersChangedListener> listeners = rendered_frame_->dispatch_tree.node(*it).modifiers_changed_listeners;
      for (const auto& listener : listeners) {
        (*listener)(*changed, *this, app);
        if (!app.propagate_event) break;
      }
    }
    if (!app.propagate_event) return;
  }
  dispatch_keystroke_observers(event, nullptr, contexts, app);
}

void Window::dispatch_key_down_up_event(const KeyEvent& event, std::span<const DispatchNodeId> path, App& app) {
  for (DispatchNodeId node : path) {
    std::vector<KeyListener> listeners = rendered_frame_->dispatch_tree.node(node).key_listeners;
    for (const auto& listener : listeners) {
      (*listener)(event, DispatchPhase::Capture, *this, app);
      if (!app.propagate_event) return;
    }
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    std::vector<KeyListener> listeners = rendered_frame_->dispatch_tree.node(*it).key_listeners;
    for (const auto& listener : listeners) {
      (*listener)(event, DispatchPhase::Bubble, *this, app);
      if (!app.propagate_event) return;
    }
  }
}

void Window::dispatch_keystroke_observers(const KeyEvent& event, const Action* action,
                                          std::span<const KeyContext> contexts, App& app) {
  const KeyDownEvent* key_down = event.key_down();
  if (!key_down) return;
  std::vector<KeyContext> stack(contexts.begin(), contexts.end());
  BoxedAction copy = action ? action->boxed_clone() : nullptr;
  KeystrokeEvent observed{key_down->keystroke, copy.get(), stack};
  app.keystroke_observers().call_subscribers(
      NoKey{}, [&](KeystrokeObserver& observer) { return observer(observed, *this, app); });
}

void Window::replay_pending_input(std::vector<Replay> replays, App& app) {
  auto [node, path] = focused_path();
  for (Replay& replay : replays) {
    KeyDownEvent down{replay.keystroke, false, true};
    KeyEvent event(down);
    app.propagate_event = true;
    bool handled = false;
    for (const KeyBinding& binding : replay.bindings) {
      dispatch_action_on_node(node, *binding.action, app);
      if (!app.propagate_event) {
        dispatch_keystroke_observers(event, binding.action.get(), {}, app);
        handled = true;
        break;
      }
    }
    if (handled) continue;
    dispatch_key_down_up_event(event, path, app);
    if (!app.propagate_event) continue;
    if (replay.keystroke.key_char) insert_text_through_handler(*replay.keystroke.key_char, app);
  }
}

void Window::pending_input_changed(App& app) {
  pending_input_observers_.call_subscribers(NoKey{}, [&](WindowListener& observer) { return observer(*this, app); });
}

bool Window::dispatch_keystroke(Keystroke keystroke, App& app) {
  keystroke = Keystroke::with_simulated_ime(std::move(keystroke));
  std::optional<std::string> text = keystroke.key_char;
  DispatchEventResult result = dispatch_event(KeyDownEvent{std::move(keystroke), false, false}, app);
  if (!result.propagate) return true;
  if (text) {
    std::unique_ptr<PlatformInputHandler> handler = platform_window_->take_input_handler();
    if (handler) {
      handler->dispatch_input(*text, *this, app);
      platform_window_->set_input_handler(std::move(handler));
      return true;
    }
  }
  return false;
}

std::string Window::keystroke_text_for(const Action& action) const {
  auto [node, path] = focused_path();
  (void)node;
  std::vector<KeyContext> contexts = rendered_frame_->dispatch_tree.context_stack(path);
  std::optional<KeyBinding> binding =
      rendered_frame_->dispatch_tree.highest_precedence_binding_for_action(action, contexts);
  if (!binding) return std::string(action.name());
  std::string text;
  for (const KeybindingKeystroke& k : binding->keystrokes) {
    if (!text.empty()) text += ' ';
    const KeyModifiers& m = k.modifiers();
    if (m.control) text += "^";
    if (m.alt) text += "⌥";
    if (m.platform) text += "⌘";
    if (m.shift) text += "⇧";
    display_key(k.key(), text);
  }
  return text;
}

}  // namespace duve
