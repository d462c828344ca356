// The listeners an interactive element registers for one frame: mouse
// (press, click, drag, drop, hover, tooltips, pressed state), scroll wheel,
// keyboard and actions, and the hover-group re-render.

#include <cmath>

#include "duve/elements/interactivity.h"
#include "duve/window.h"

namespace duve {
namespace {

bool hitbox_id_hovered(HitboxId id, const Window& window) {
  const HitTestResult& hit = window.mouse_hit_test();
  auto end = hit.hitbox_ids.begin() + static_cast<ptrdiff_t>(std::min(hit.hover_count, hit.hitbox_ids.size()));
  return std::find(hit.hitbox_ids.begin(), end, id) != end;
}

void notify_view(const std::optional<EntityId>& view, App& app) {
  if (view) app.notify(*view);
}

template <class T>
std::shared_ptr<T> get_or_create(std::optional<std::shared_ptr<T>>& slot) {
  if (!slot) slot = std::make_shared<T>();
  return *slot;
}

template <class E>
void register_raw(std::vector<MouseEventListener<E>>& listeners, const Hitbox& hitbox, Window& window) {
  for (auto& listener : listeners) {
    window.on_mouse_event<E>([listener = std::move(listener), hitbox](const E& e, DispatchPhase phase, Window& w,
                                                                       App& app) mutable {
      listener(e, phase, hitbox, w, app);
    });
  }
  listeners.clear();
}

// Everything a drop needs, shared by the phases of one listener.
struct DropTargets {
  std::vector<std::pair<TypeId, DropListener>> listeners;
  CanDropPredicate can_drop;
};

}  // namespace

void Interactivity::paint_mouse_listeners(const Hitbox& hitbox, InteractiveElementState* state, Window& window,
                                          App& app) {
  std::optional<EntityId> view = window.current_view();

  // 1. Focus on press; the innermost focusable element takes it.
  bool was_focused = false;
  if (tracked_focus_handle) {
    was_focused = tracked_focus_handle->is_focused(window);
    window.on_mouse_event<MouseDownEvent>([handle = *tracked_focus_handle, hitbox](
                                              const MouseDownEvent&, DispatchPhase phase, Window& w, App& a) {
      if (phase == DispatchPhase::Bubble && hitbox.is_hovered(w) && !w.default_prevented()) {
        w.focus(handle, a);
        w.prevent_default();
      }
    });
  }

  // 2. The view's own listeners.
  register_raw(mouse_down_listeners, hitbox, window);
  register_raw(mouse_up_listeners, hitbox, window);
  register_raw(mouse_pressure_listeners, hitbox, window);
  register_raw(mouse_move_listeners, hitbox, window);
  register_raw(scroll_wheel_listeners, hitbox, window);

  // 3. Re-render when the element's own hover changes.
  if (hover_style || base_style->mouse_cursor || (app.active_drag && !drag_over_styles.empty())) {
    std::shared_ptr<HoverStyleState> cell;
    if (hover_style && state && state->hover_style_state) cell = *state->hover_style_state;
    // Without element state the hover seen at paint stands in for the flag,
    // so that an element without an id still restyles when hovered.
    bool painted_hovered = hitbox.is_hovered(window);
    bool stateless = hover_style && !cell;
    window.on_mouse_event<MouseMoveEvent>([cell, stateless, painted_hovered, hitbox, view](
                                              const MouseMoveEvent&, DispatchPhase phase, Window& w, App& a) {
      if (phase != DispatchPhase::Capture) return;
      bool hovered_now = hitbox.is_hovered(w);
      if (cell && hovered_now != cell->element) {
        cell->element = hovered_now;
        notify_view(view, a);
      } else if (stateless && hovered_now != painted_hovered) {
        notify_view(view, a);
      }
    });
  }

  // 4. Re-render when the hover group's hover changes.
  if (group_hover_style) {
    if (auto group_id = GroupHitboxes::get(group_hover_style->group, app)) {
      std::shared_ptr<HoverStyleState> cell;
      if (state && state->hover_style_state) cell = *state->hover_style_state;
      window.on_mouse_event<MouseMoveEvent>([cell, id = *group_id, view](const MouseMoveEvent&, DispatchPhase phase,
                                                                         Window& w, App& a) {
        if (phase != DispatchPhase::Capture) return;
        bool hovered_now = hitbox_id_hovered(id, w);
        if (cell) {
          if (hovered_now == cell->group) return;
          cell->group = hovered_now;
          notify_view(view, a);
        } else if (hovered_now) {
          notify_view(view, a);
        }
      });
    }
  }

  // 5. What the click, drag and drop listeners own from here on.
  std::optional<CursorStyle> drag_cursor_style = base_style->mouse_cursor;
  std::optional<DragListener> drag = std::move(drag_listener);
  drag_listener.reset();
  auto drops = std::make_shared<DropTargets>(DropTargets{std::move(drop_listeners), std::move(can_drop_predicate)});
  drop_listeners.clear();
  can_drop_predicate = nullptr;
  auto clicks = std::make_shared<std::vector<ClickListener>>(std::move(click_listeners));
  click_listeners.clear();

  // 6. Drop.
  if (!drops->listeners.empty()) {
    window.on_mouse_event<MouseUpEvent>([drops, hitbox](const MouseUpEvent&, DispatchPhase phase, Window& w,
                                                        App& a) {
      if (phase != DispatchPhase::Bubble || !a.active_drag || !hitbox.is_hovered(w)) return;
      TypeId type = a.active_drag->value_type;
      for (auto& [listener_type, listener] : drops->listeners) {
        if (listener_type != type) continue;
        AnyDrag taken = std::move(*a.active_drag);
        a.active_drag.reset();
        bool allowed = !drops->can_drop || drops->can_drop(taken.value, w, a);
        if (allowed) {
          listener(taken.value, w, a);
          w.refresh();
          a.stop_propagation();
        }
        return;
      }
    });
  }

  // 7. The rest keeps state across frames.
  if (!state) return;

  // 8-12. Click and drag.
  if (!clicks->empty() || drag) {
    std::shared_ptr<std::optional<MouseDownEvent>> pending = get_or_create(state->pending_mouse_down);
    std::shared_ptr<ClickedState> clicked = get_or_create(state->clicked_state);

    window.on_mouse_event<MouseDownEvent>([pending, hitbox](const MouseDownEvent& e, DispatchPhase phase, Window& w,
                                                            App&) {
      if (phase == DispatchPhase::Bubble && e.button == MouseButton::Left && hitbox.is_hovered(w)) {
        *pending = e;
        w.refresh();
      }
    });

    window.on_mouse_event<MouseMoveEvent>([drag = std::move(drag), drag_cursor_style, pending, clicked, hitbox](
                                              const MouseMoveEvent& e, DispatchPhase phase, Window& w,
                                              App& a) mutable {
      if (phase != DispatchPhase::Bubble || !pending->has_value() || a.active_drag) return;
      Point<Pixels> from = (*pending)->position;
      double dx = static_cast<double>(e.position.x.value) - static_cast<double>(from.x.value);
      double dy = static_cast<double>(e.position.y.value) - static_cast<double>(from.y.value);
      if (std::sqrt(dx * dx + dy * dy) <= kDragThreshold) return;
      if (!drag) return;
      DragListener listener = std::move(*drag);
      drag.reset();
      *clicked = ClickedState{};
      Point<Pixels> cursor_offset = e.position - hitbox.bounds.origin;
      AnyView drag_view = listener.build(listener.value, cursor_offset, w, a);
      a.active_drag = AnyDrag{std::move(drag_view), listener.value, listener.value_type, cursor_offset,
                              drag_cursor_style};
      pending->reset();
      w.refresh();
      a.stop_propagation();
    });

    if (was_focused) {
      auto on_key_up = [clicks, bounds = hitbox.bounds](const KeyEvent& event, DispatchPhase phase, Window& w,
                                                        App& a) {
        const KeyUpEvent* up = event.key_up();
        if (!up || phase != DispatchPhase::Bubble || w.default_prevented()) return;
        const Keystroke& k = up->keystroke;
        if ((k.key != "enter" && k.key != "space") || k.modifiers.modified()) return;
        ClickEvent click{KeyboardClick{bounds, k.key}};
        for (const ClickListener& listener : *clicks) (*listener)(click, w, a);
      };
      window.next_frame().dispatch_tree.on_key_event(
          std::make_shared<const std::function<void(const KeyEvent&, DispatchPhase, Window&, App&)>>(on_key_up));
    }

    window.on_mouse_event<MouseUpEvent>([clicks, pending, hitbox, captured = std::optional<MouseDownEvent>()](
                                            const MouseUpEvent& e, DispatchPhase phase, Window& w, App& a) mutable {
      if (phase == DispatchPhase::Capture) {
        if (!pending->has_value()) return;
        std::optional<MouseDownEvent> press = std::move(*pending);
        pending->reset();
        // A release outside the element cancels the click.
        if (hitbox.is_hovered(w)) captured = std::move(press);
        w.refresh();
        return;
      }
      if (!captured) return;
      ClickEvent click{MouseClick{std::move(*captured), e}};
      captured.reset();
      for (const ClickListener& listener : *clicks) (*listener)(click, w, a);
    });
  }

  // 13. Hover listener.
  if (hover_listener) {
    auto listener = std::make_shared<HoverListener>(std::move(hover_listener));
    hover_listener = nullptr;
    std::shared_ptr<bool> hover_cell = get_or_create(state->hover_state);
    std::shared_ptr<std::optional<MouseDownEvent>> pending = get_or_create(state->pending_mouse_down);
    window.on_mouse_event<MouseMoveEvent>([listener, hover_cell, pending, hitbox](const MouseMoveEvent&,
                                                                                   DispatchPhase phase, Window& w,
                                                                                   App& a) {
      if (phase != DispatchPhase::Bubble) return;
      bool hovered_now = !pending->has_value() && !a.active_drag && hitbox.is_hovered(w);
      if (hovered_now == *hover_cell) return;
      *hover_cell = hovered_now;
      (*listener)(hovered_now, w, a);
    });
  }

  // 14. Tooltip.
  if (tooltip_builder) {
    TooltipBuilder builder = std::move(*tooltip_builder);
    tooltip_builder.reset();
    ActiveTooltipCell cell = get_or_create(state->active_tooltip);
    std::shared_ptr<std::optional<MouseDownEvent>> pending = get_or_create(state->pending_mouse_down);
    auto hovered_test = std::make_shared<std::function<bool(Window&)>>(
        [pending, hitbox](Window& w) { return !pending->has_value() && hitbox.is_hovered(w); });
    auto prepaint_test = std::make_shared<std::function<bool(Window&)>>([pending, hitbox](Window& w) {
      return !pending->has_value() && hitbox.bounds.contains(w.mouse_position());
    });
    auto build = std::make_shared<std::function<std::optional<std::pair<AnyView, bool>>(Window&, App&)>>(
        [factory = builder.build, hoverable = builder.hoverable](Window& w, App& a) {
          return std::optional(std::pair((*factory)(w, a), hoverable));
        });
    std::optional<std::pair<Bounds<Pixels>, TooltipPlacement>> anchor;
    if (builder.placement) anchor = std::pair(hitbox.bounds, *builder.placement);
    register_tooltip_mouse_handlers(cell, tooltip_id, std::move(build), builder.delay, builder.skip_delay_when_recent,
                                    std::move(hovered_test), std::move(prepaint_test), anchor, window);
  }

  // 15. Pressed state: set on a press over the element or its group, ended
  // by any release anywhere.
  std::shared_ptr<ClickedState> clicked = get_or_create(state->clicked_state);
  if (clicked->group || clicked->element) {
    window.on_mouse_event<MouseUpEvent>([clicked](const MouseUpEvent&, DispatchPhase phase, Window& w, App&) {
      if (phase != DispatchPhase::Capture) return;
      *clicked = ClickedState{};
      w.refresh();
    });
  } else {
    std::optional<HitboxId> group_id;
    if (group_active_style) group_id = GroupHitboxes::get(group_active_style->group, app);
    window.on_mouse_event<MouseDownEvent>([clicked, group_id, hitbox](const MouseDownEvent&, DispatchPhase phase,
                                                                      Window& w, App&) {
      if (phase != DispatchPhase::Bubble || w.default_prevented()) return;
      bool group_pressed = group_id && hitbox_id_hovered(*group_id, w);
      bool element_pressed = hitbox.is_hovered(w);
      if (!group_pressed && !element_pressed) return;
      *clicked = ClickedState{group_pressed, element_pressed};
      w.refresh();
    });
  }
}

void Interactivity::paint_scroll_listener(const Hitbox& hitbox, const Style& style, Window& window) {
  if (!scroll_offset) return;
  TextStyle text = window.text_style();
  Pixels line_height = px(std::round(text.line_height_in_pixels(window.rem_size()).value));
  window.on_mouse_event<ScrollWheelEvent>(
      [hitbox, view = window.current_view(), offset = *scroll_offset, overflow = style.overflow,
       restrict_to_axis = style.restrict_scroll_to_axis, concurrent = style.allow_concurrent_scroll,
       line_height](const ScrollWheelEvent& e, DispatchPhase phase, Window& w, App& a) {
        if (phase != DispatchPhase::Bubble || !hitbox.should_handle_scroll(w)) return;
        Point<Pixels> delta = e.delta.pixel_delta(line_height);
        Pixels dx = px(0);
        Pixels dy = px(0);
        if (overflow.x == Overflow::Scroll) {
          if (delta.x != px(0)) {
            dx = delta.x;
          } else if (!restrict_to_axis && overflow.y != Overflow::Scroll) {
            dx = delta.y;
          }
        }
        if (overflow.y == Overflow::Scroll) {
          if (delta.y != px(0)) {
            dy = delta.y;
          } else if (!restrict_to_axis && overflow.x != Overflow::Scroll) {
            dy = delta.x;
          }
        }
        if (dx != px(0) && dy != px(0) && !concurrent) {
          if (std::fabs(dy.value) < std::fabs(dx.value)) {
            dy = px(0);
          } else {
            dx = px(0);
          }
        }
        Point<Pixels> before = *offset;
        offset->x += dx;
        offset->y += dy;
        if (!(*offset == before)) notify_view(view, a);
      });
}

void Interactivity::paint_keyboard_listeners(Window& window) {
  if (key_context) window.set_key_context(*key_context);
  using KeyFn = std::function<void(const KeyEvent&, DispatchPhase, Window&, App&)>;
  for (auto& listener : key_down_listeners) {
    auto shared = std::make_shared<KeyEventListener<KeyDownEvent>>(std::move(listener));
    window.next_frame().dispatch_tree.on_key_event(std::make_shared<const KeyFn>(
        [shared](const KeyEvent& e, DispatchPhase phase, Window& w, App& a) {
          if (const KeyDownEvent* down = e.key_down()) (*shared)(*down, phase, w, a);
        }));
  }
  key_down_listeners.clear();
  for (auto& listener : key_up_listeners) {
    auto shared = std::make_shared<KeyEventListener<KeyUpEvent>>(std::move(listener));
    window.next_frame().dispatch_tree.on_key_event(std::make_shared<const KeyFn>(
        [shared](const KeyEvent& e, DispatchPhase phase, Window& w, App& a) {
          if (const KeyUpEvent* up = e.key_up()) (*shared)(*up, phase, w, a);
        }));
  }
  key_up_listeners.clear();
  for (auto& listener : modifiers_changed_listeners) {
    auto shared = std::make_shared<ModifiersListener>(std::move(listener));
    window.on_modifiers_changed(
        [shared](const ModifiersChangedEvent& e, Window& w, App& a) { (*shared)(e, w, a); });
  }
  modifiers_changed_listeners.clear();
  for (auto& [type, listener] : action_listeners) {
    auto shared = std::make_shared<ActionFn>(std::move(listener));
    window.on_action(type, std::make_shared<const std::function<void(const Action&, DispatchPhase, Window&, App&)>>(
                               [shared](const Action& action, DispatchPhase phase, Window& w, App& a) {
                                 (*shared)(action, phase, w, a);
                               }));
  }
  action_listeners.clear();
}

void Interactivity::paint_hover_group_handler(Window& window, App& app) {
  if (!group_hover_style) return;
  std::optional<HitboxId> id = GroupHitboxes::get(group_hover_style->group, app);
  if (!id) return;
  bool was_hovered = hitbox_id_hovered(*id, window);
  window.on_mouse_event<MouseMoveEvent>([id = *id, was_hovered, view = window.current_view()](
                                            const MouseMoveEvent&, DispatchPhase phase, Window& w, App& a) {
    if (phase == DispatchPhase::Capture && hitbox_id_hovered(id, w) != was_hovered) notify_view(view, a);
  });
}

}  // namespace duve
