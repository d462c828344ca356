// The paint step of interactive elements: the box (shadows, background,
// border), the content's text style, clip, tab group and opacity, and the
// registration of the frame's listeners around the content.

#include <algorithm>

#include "duve/elements/box_paint.h"
#include "duve/elements/interactivity.h"
#include "duve/window.h"

namespace duve {

void Interactivity::paint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds,
                          const std::optional<Hitbox>& hitbox, Window& window, App& app, PaintFn content) {
  hovered = hitbox ? std::optional(hitbox->is_hovered(window)) : std::nullopt;
  window.with_optional_element_state<InteractiveElementState>(
      global_id, [&](std::optional<std::optional<InteractiveElementState>> slot, Window&) {
        std::optional<InteractiveElementState> stored;
        if (slot) stored = slot->has_value() ? std::move(**slot) : InteractiveElementState{};
        InteractiveElementState* state = stored ? &*stored : nullptr;

        Style style = compute_style_internal(hitbox, state, window, app);
        paint_hover_group_handler(window, app);
        if (style.visibility == Visibility::Hidden) return std::pair(std::monostate{}, std::move(stored));

        if (tracked_focus_handle) window.record_tab_stop(*tracked_focus_handle);
        std::optional<int64_t> tab_group_index = tab_group ? tab_index : std::nullopt;

        window.with_element_opacity(style.opacity, [&] {
          Pixels rem = window.rem_size();
          Corners<Pixels> radii = paint_box_before_content(bounds, style, window);
          std::optional<TextStyleRefinement> text =
              style.text.is_some() ? std::optional(style.text) : std::nullopt;
          window.with_text_style(text, [&] {
            window.with_content_mask(overflow_mask(style, bounds, rem), [&] {
              if (tab_group_index) window.next_frame().tab_stops.begin_group(*tab_group_index);
              if (hitbox) {
                if (app.active_drag) {
                  if (app.active_drag->cursor_style) window.set_cursor_style(*app.active_drag->cursor_style, nullptr);
                } else if (style.mouse_cursor) {
                  window.set_cursor_style(*style.mouse_cursor, &*hitbox);
                }
                if (group) GroupHitboxes::push(*group, hitbox->id, app);
                if (window_control) window.insert_window_control_hitbox(static_cast<uint8_t>(*window_control), *hitbox);
                paint_mouse_listeners(*hitbox, state, window, app);
                paint_scroll_listener(*hitbox, style, window);
              }
              paint_keyboard_listeners(window);
              content(style, window, app);
              if (hitbox && group) GroupHitboxes::pop(*group, app);
              if (tab_group_index) window.next_frame().tab_stops.end_group();
            });
          });
          paint_box_border(bounds, style, radii, window);
        });
        return std::pair(std::monostate{}, std::move(stored));
      });
}

}  // namespace duve
