// The layout and prepaint steps of interactive elements, their style
// computation, the scroll clamp and the hover-group registry.

#include "duve/elements/interactivity.h"

#include <algorithm>
#include <cmath>

#include "duve/window.h"
#include "util/fatal.h"

namespace duve {
namespace {

bool hitbox_id_hovered(HitboxId id, const Window& window) {
  const HitTestResult& hit = window.mouse_hit_test();
  auto end = hit.hitbox_ids.begin() + static_cast<ptrdiff_t>(std::min(hit.hover_count, hit.hitbox_ids.size()));
  return std::find(hit.hitbox_ids.begin(), end, id) != end;
}

std::optional<TextStyleRefinement> text_refinement(const Style& style) {
  return style.text.is_some() ? std::optional(style.text) : std::nullopt;
}

bool scrolls(const StyleRefinement& style) {
  return style.overflow.x == Overflow::Scroll || style.overflow.y == Overflow::Scroll;
}

// Rounds to hundredths, halves away from zero.
float round_hundredths(float value) { return std::round(value * 100.0f) / 100.0f; }

// Runs `f(InteractiveElementState*)` with the element's state taken out of
// the window for the call (none without a global id).
template <class F>
auto with_interactive_state(const std::optional<GlobalElementId>& global_id, Window& window, F&& f) {
  return window.with_optional_element_state<InteractiveElementState>(
      global_id, [&](std::optional<std::optional<InteractiveElementState>> slot, Window&) {
        std::optional<InteractiveElementState> state;
        if (slot) state = slot->has_value() ? std::move(**slot) : InteractiveElementState{};
        auto result = f(state ? &*state : nullptr);
        return std::pair(std::move(result), std::move(state));
      });
}

}  // namespace

// ---- GroupHitboxes

// The registry changes on every paint; reaching it through the const global
// keeps those changes from notifying global observers.
const GroupHitboxes& GroupHitboxes::registry(App& app) {
  if (!app.has_global<GroupHitboxes>()) app.set_global(GroupHitboxes{});
  return app.global<GroupHitboxes>();
}

std::optional<HitboxId> GroupHitboxes::get(const SharedString& group, App& app) {
  const auto& stacks = registry(app).stacks_;
  auto it = stacks.find(group);
  if (it == stacks.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

void GroupHitboxes::push(const SharedString& group, HitboxId id, App& app) {
  registry(app).stacks_[group].push_back(id);
}

void GroupHitboxes::pop(const SharedString& group, App& app) {
  auto& stacks = registry(app).stacks_;
  auto it = stacks.find(group);
  if (it == stacks.end()) util::fatal("popped a hover group that was never pushed");
  if (!it->second.empty()) it->second.pop_back();
}

// ---- ClickEvent

size_t ClickEvent::click_count() const {
  if (const auto* m = std::get_if<MouseClick>(&event)) return m->down.click_count;
  return 1;
}

KeyModifiers ClickEvent::modifiers() const {
  if (const auto* m = std::get_if<MouseClick>(&event)) return m->up.modifiers;
  return {};
}

Point<Pixels> ClickEvent::position() const {
  if (const auto* m = std::get_if<MouseClick>(&event)) return m->up.position;
  const auto& k = std::get<KeyboardClick>(event);
  return k.bounds.origin;
}

// ---- style computation

Style Interactivity::compute_style(const std::optional<GlobalElementId>& global_id,
                                   const std::optional<Hitbox>& hitbox, Window& window, App& app) {
  return with_interactive_state(global_id, window, [&](InteractiveElementState* state) {
    return compute_style_internal(hitbox, state, window, app);
  });
}

Style Interactivity::compute_style_internal(const std::optional<Hitbox>& hitbox, InteractiveElementState* state,
                                            Window& window, App& app) {
  Style style;
  style.refine(*base_style);

  if (tracked_focus_handle) {
    if (in_focus_style && tracked_focus_handle->contains_focused(window)) style.refine(*in_focus_style);
    bool focused = tracked_focus_handle->is_focused(window);
    if (focus_style && focused) style.refine(*focus_style);
    if (focus_visible_style && focused && window.last_input_was_keyboard()) style.refine(*focus_visible_style);
  }

  if (!app.has_active_drag()) {
    if (group_hover_style) {
      bool group_hovered;
      if (auto id = GroupHitboxes::get(group_hover_style->group, app)) {
        group_hovered = hitbox_id_hovered(*id, window);
      } else {
        group_hovered = state && state->hover_style_state && (*state->hover_style_state)->group;
      }
      if (group_hovered) style.refine(*group_hover_style->style);
    }
    if (hover_style) {
      bool hovered_now = hitbox ? hitbox->is_hovered(window)
                                : state && state->hover_style_state && (*state->hover_style_state)->element;
      if (hovered_now) style.refine(*hover_style);
    }
  }

  if (hitbox && app.active_drag) {
    // The drag is lent out so that predicates and style builders may read the
    // app; whatever they installed meanwhile is discarded.
    AnyDrag drag = std::move(*app.active_drag);
    app.active_drag.reset();
    bool can_drop = !can_drop_predicate || can_drop_predicate(drag.value, window, app);
    if (can_drop) {
      for (auto& [type, group_style] : group_drag_over_styles) {
        auto id = GroupHitboxes::get(group_style.group, app);
        if (id && type == drag.value_type && hitbox_id_hovered(*id, window)) style.refine(*group_style.style);
      }
      for (auto& [type, build] : drag_over_styles) {
        if (type == drag.value_type && hitbox->is_hovered(window)) style.refine(build(drag.value, window, app));
      }
    }
    style.mouse_cursor = drag.cursor_style;
    app.active_drag = std::move(drag);
  }

  if (state) {
    if (!state->clicked_state) state->clicked_state = std::make_shared<ClickedState>();
    const ClickedState& clicked = **state->clicked_state;
    if (group_active_style && clicked.group) style.refine(*group_active_style->style);
    if (active_style && clicked.element) style.refine(*active_style);
  }
  return style;
}

// ---- layout

LayoutId Interactivity::request_layout(const std::optional<GlobalElementId>& global_id, Window& window, App& app,
                                       LayoutFn layout) {
  return with_interactive_state(global_id, window, [&](InteractiveElementState* state) {
    if (state && app.has_active_drag()) {
      // A drag in progress cancels pending clicks and the pressed look.
      if (state->pending_mouse_down) **state->pending_mouse_down = std::nullopt;
      if (state->clicked_state) **state->clicked_state = ClickedState{};
    }
    if (focusable && state && !tracked_focus_handle) {
      if (!state->focus_handle) state->focus_handle = app.focus_handle();
      FocusHandle handle = *state->focus_handle;
      handle.set_tab_stop(tab_stop);
      if (tab_index) handle.set_tab_index(*tab_index);
      tracked_focus_handle = std::move(handle);
    }
    if (tracked_scroll_handle) {
      scroll_offset = tracked_scroll_handle->offset_cell();
    } else if (scrolls(*base_style) && state) {
      if (!state->scroll_offset) state->scroll_offset = std::make_shared<Point<Pixels>>();
      scroll_offset = *state->scroll_offset;
    }
    Style style = compute_style_internal(std::nullopt, state, window, app);
    return window.with_text_style(text_refinement(style), [&] { return layout(style, window, app); });
  });
}

// ---- prepaint

bool Interactivity::needs_hitbox(const Style& style) const {
  // Pressed styles need the press listeners that only an element with a
  // hitbox registers.
  return active_style || group_active_style || hitbox_behavior != HitboxMode::Plain || window_control || style.mouse_cursor || group || scroll_offset ||
         tracked_focus_handle || hover_style || group_hover_style || hover_listener || drag_listener ||
         tooltip_builder || !mouse_down_listeners.empty() || !mouse_up_listeners.empty() ||
         !mouse_pressure_listeners.empty() || !mouse_move_listeners.empty() || !scroll_wheel_listeners.empty() ||
         !click_listeners.empty() || !drop_listeners.empty();
}

std::optional<Hitbox> Interactivity::prepaint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds,
                                              Size<Pixels> size, Window& window, App& app, PrepaintFn prepaint_fn) {
  content_size = size;
  if (tracked_focus_handle) window.set_focus_handle(*tracked_focus_handle);
  return with_interactive_state(global_id, window, [&](InteractiveElementState* state) {
    Style style = compute_style_internal(std::nullopt, state, window, app);
    if (state) {
      if (state->clicked_state) active = (*state->clicked_state)->element;
      if ((hover_style || group_hover_style) && !state->hover_style_state) {
        state->hover_style_state = std::make_shared<HoverStyleState>();
      }
      if (state->active_tooltip) {
        if (!tooltip_builder) {
          state->active_tooltip.reset();
        } else {
          tooltip_id = set_tooltip_on_window(*state->active_tooltip, window);
        }
      }
    }
    return window.with_text_style(text_refinement(style), [&] {
      return window.with_content_mask(overflow_mask(style, bounds, window.rem_size()), [&] {
        std::optional<Hitbox> hitbox;
        if (needs_hitbox(style)) hitbox = window.insert_hitbox(bounds, hitbox_behavior);
        Point<Pixels> offset = clamp_scroll_position(bounds, style, window);
        prepaint_fn(style, offset, hitbox, window, app);
        return hitbox;
      });
    });
  });
}

Point<Pixels> Interactivity::clamp_scroll_position(Bounds<Pixels> bounds, const Style& style, Window& window) {
  if (!scroll_offset) return {};
  bool to_bottom = false;
  ScrollHandleState* handle_state = tracked_scroll_handle ? &tracked_scroll_handle->state() : nullptr;
  if (handle_state) {
    handle_state->overflow = style.overflow;
    to_bottom = std::exchange(handle_state->scroll_to_bottom, false);
  }
  Pixels rem = window.rem_size();
  Pixels left = style.padding.left.to_pixels(bounds.size.width, rem);
  Pixels right = style.padding.right.to_pixels(bounds.size.width, rem);
  Pixels top = style.padding.top.to_pixels(bounds.size.height, rem);
  Pixels bottom = style.padding.bottom.to_pixels(bounds.size.height, rem);
  auto range = [](Pixels content, Pixels padding, Pixels extent) {
    float value = round_hundredths((content + padding - extent).value);
    return max_of(px(value), px(0));
  };
  Size<Pixels> max{range(content_size.width, left + right, bounds.size.width),
                   range(content_size.height, top + bottom, bounds.size.height)};
  Point<Pixels>& offset = **scroll_offset;
  offset.x = min_of(max_of(offset.x, -max.width), px(0));
  offset.y = to_bottom ? -max.height : min_of(max_of(offset.y, -max.height), px(0));
  if (handle_state) {
    handle_state->max_offset = max;
    handle_state->bounds = bounds;
  }
  return offset;
}

std::optional<ContentMask<Pixels>> overflow_mask(const Style& style, Bounds<Pixels> bounds, Pixels rem_size) {
  bool x_visible = style.overflow.x == Overflow::Visible;
  bool y_visible = style.overflow.y == Overflow::Visible;
  if (x_visible && y_visible) return std::nullopt;
  Point<Pixels> min = bounds.origin;
  Point<Pixels> max = bounds.bottom_right();
  if (style.border_color && style.border_color->a != 0.0f) {
    min.x += style.border_widths.left.to_pixels(rem_size);
    min.y += style.border_widths.top.to_pixels(rem_size);
    max.x -= style.border_widths.right.to_pixels(rem_size);
    max.y -= style.border_widths.bottom.to_pixels(rem_size);
  }
  if (!x_visible && !y_visible) return ContentMask<Pixels>{Bounds<Pixels>::from_corners(min, max)};
  // The clipped axis spans the full bounds; the other keeps the border inset.
  if (!x_visible) {
    return ContentMask<Pixels>{Bounds<Pixels>::from_corners({bounds.left(), min.y}, {bounds.right(), max.y})};
  }
  return ContentMask<Pixels>{Bounds<Pixels>::from_corners({min.x, bounds.top()}, {max.x, bounds.bottom()})};
}

}  // namespace duve
