// Event entry: input state, file drags, mouse routing to the rendered
// frame's listeners, and bursts of input.

#include "duve/input.h"
#include "duve/window.h"

namespace duve {
namespace {

// What an operating-system file drag shows while it is over the window.
struct ExternalPathsView {
  ExternalPaths paths;
  Empty render(Window&, Context<ExternalPathsView>&) { return {}; }
};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

DispatchEventResult Window::dispatch_event(PlatformInput event, App& app) {
  if (std::holds_alternative<KeyDownEvent>(event) || std::holds_alternative<ModifiersChangedEvent>(event)) {
    last_input_was_keyboard_ = true;
  } else if (auto* down = std::get_if<MouseDownEvent>(&event); down && down->button == MouseButton::Left) {
    last_input_was_keyboard_ = false;
  }
  default_prevented_ = false;
  app.propagate_event = true;

  std::optional<PlatformInput> replaced;
  std::visit(Overloaded{
                 [&](const MouseMoveEvent& e) {
                   mouse_position_ = e.position;
                   modifiers_ = e.modifiers;
                 },
                 [&](const MouseDownEvent& e) {
                   mouse_position_ = e.position;
                   modifiers_ = e.modifiers;
                 },
                 [&](const MouseUpEvent& e) {
                   mouse_position_ = e.position;
                   modifiers_ = e.modifiers;
                 },
                 [&](const ScrollWheelEvent& e) {
                   mouse_position_ = e.position;
                   modifiers_ = e.modifiers;
                 },
                 [&](const MouseExitEvent& e) { modifiers_ = e.modifiers; },
                 [&](const ModifiersChangedEvent& e) {
                   modifiers_ = e.modifiers;
                   capslock_ = e.capslock;
                 },
                 [&](const FileDropEvent& drop) {
                   std::visit(Overloaded{
                                  [&](const FileDropEvent::Entered& e) {
                                    mouse_position_ = e.position;
                                    if (!app.active_drag) {
                                      auto value = std::make_shared<ExternalPaths>(e.paths);
                                      auto view = app.new_entity<ExternalPathsView>(
                                          [&](Context<ExternalPathsView>&) { return ExternalPathsView{e.paths}; });
                                      app.active_drag = AnyDrag{AnyView::from(view), value,
                                                                TypeId::of<ExternalPaths>(), e.position, std::nullopt};
                                    }
                                    replaced = MouseMoveEvent{e.position, MouseButton::Left, {}};
                                  },
                                  [&](const FileDropEvent::Pending& e) {
                                    mouse_position_ = e.position;
                                    replaced = MouseMoveEvent{e.position, MouseButton::Left, {}};
                                  },
                                  [&](const FileDropEvent::Submit& e) {
                                    app.platform()->activate(true);
                                    mouse_position_ = e.position;
                                    replaced = MouseUpEvent{MouseButton::Left, e.position, {}, 1};
                                  },
                                  [&](const FileDropEvent::Exited&) { app.active_drag.reset(); },
                              },
                              drop.kind);
                 },
                 [](const auto&) {},
             },
             event);
  if (replaced) event = std::move(*replaced);

  if (std::holds_alternative<KeyDownEvent>(event) || std::holds_alternative<KeyUpEvent>(event) ||
      std::holds_alternative<ModifiersChangedEvent>(event)) {
    dispatch_key_event(event, app);
  } else {
    dispatch_mouse_event(event, app);
  }

  if (invalidator_->dirty) burst_tracker_->record(foreground_.now());
  return {app.propagate_event, default_prevented_};
}

void Window::update_hit_test(App& app) {
  HitTestResult hit = rendered_frame_->hit_test(mouse_position_);
  if (hit == mouse_hit_test_) return;
  mouse_hit_test_ = std::move(hit);
  if (*active_) app.platform()->set_cursor_style(static_cast<uint8_t>(choose_cursor_style()));
}

void Window::dispatch_mouse_event(const PlatformInput& event, App& app) {
  update_hit_test(app);
  std::vector<MouseListener> listeners = std::move(rendered_frame_->mouse_listeners);
  rendered_frame_->mouse_listeners.clear();
  for (MouseListener& listener : listeners) {
    if (!listener) continue;
    listener(event, DispatchPhase::Capture, *this, app);
    if (!app.propagate_event) break;
  }
  if (app.propagate_event) {
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
      if (!*it) continue;
      (*it)(event, DispatchPhase::Bubble, *this, app);
      if (!app.propagate_event) break;
    }
  }
  rendered_frame_->mouse_listeners = std::move(listeners);

  if (app.active_drag) {
    if (std::holds_alternative<MouseMoveEvent>(event)) {
      refresh();
    } else if (std::holds_alternative<MouseUpEvent>(event)) {
      app.active_drag.reset();
      refresh();
    }
  }
}

Hitbox Window::insert_hitbox(Bounds<Pixels> bounds, HitboxMode mode) {
  Hitbox hitbox{++next_hitbox_id_, bounds, content_mask(), mode};
  next_frame_->hitboxes.push_back(hitbox);
  return hitbox;
}

void Window::insert_window_control_hitbox(uint8_t kind, const Hitbox& hitbox) {
  next_frame_->window_control_hitboxes.emplace_back(kind, hitbox);
}

void Window::set_cursor_style(CursorStyle style, const Hitbox* hitbox) {
  next_frame_->cursor_styles.push_back(
      CursorStyleRequest{hitbox ? std::optional(hitbox->id) : std::nullopt, style});
}

void Window::register_tooltip(TooltipRequest request) { next_frame_->tooltip_requests.push_back(std::move(request)); }

void Window::note_tooltip_hidden(scheduler::Instant now) {
  if (last_tooltip_view_) tooltip_hidden_at_ = now;
}

}  // namespace duve
