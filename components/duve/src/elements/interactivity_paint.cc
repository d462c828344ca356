// The paint step of interactive elements: the box (shadows, background,
// border), the content's text style, clip, tab group and opacity, and the
// registration of the frame's listeners around the content.

#include <algorithm>

#include "duve/elements/interactivity.h"
#include "duve/window.h"

namespace duve {
namespace {

bool is_transparent(const Fill& fill) {
  const Background& b = fill.color;
  if (b.tag == BackgroundTag::LinearGradient) return b.colors[0].color.a == 0.0f && b.colors[1].color.a == 0.0f;
  return b.solid.a == 0.0f;
}

Hsla fill_color(const Fill& fill) {
  const Background& b = fill.color;
  return b.tag == BackgroundTag::LinearGradient ? b.colors[0].color : b.solid;
}

Hsla without_alpha(Hsla color) {
  color.a = 0.0f;
  return color;
}

Corners<Pixels> clamped_radii(const Style& style, Bounds<Pixels> bounds, Pixels rem) {
  Pixels limit = min_of(bounds.size.width, bounds.size.height) / 2.0f;
  auto clamp = [&](AbsoluteLength r) { return min_of(r.to_pixels(rem), limit); };
  return {clamp(style.corner_radii.top_left), clamp(style.corner_radii.top_right),
          clamp(style.corner_radii.bottom_right), clamp(style.corner_radii.bottom_left)};
}

void paint_border(const Style& style, Bounds<Pixels> bounds, Corners<Pixels> radii, Window& window) {
  if (!style.border_color || style.border_color->a == 0.0f) return;
  Pixels rem = window.rem_size();
  Edges<Pixels> widths{style.border_widths.top.to_pixels(rem), style.border_widths.right.to_pixels(rem),
                       style.border_widths.bottom.to_pixels(rem), style.border_widths.left.to_pixels(rem)};
  if (widths.top == px(0) && widths.right == px(0) && widths.bottom == px(0) && widths.left == px(0)) return;
  Pixels w = max_of(max_of(widths.top, widths.right), max_of(widths.bottom, widths.left));
  Pixels r = max_of(max_of(radii.top_left, radii.top_right), max_of(radii.bottom_right, radii.bottom_left));
  Pixels band = max_of(w, r);
  PaintQuad quad{bounds, radii, solid_background(without_alpha(*style.border_color)), widths, *style.border_color,
                 style.border_style};
  // The quad is painted once per side, each clipped to its band, so that the
  // renderer's per-side work stays within one strip.
  Bounds<Pixels> top = Bounds<Pixels>::from_corners(bounds.origin, {bounds.right(), bounds.top() + band});
  Bounds<Pixels> bottom = Bounds<Pixels>::from_corners({bounds.left(), bounds.bottom() - band}, bounds.bottom_right());
  Bounds<Pixels> right = Bounds<Pixels>::from_corners({top.right() - w, top.bottom()}, {bottom.right(), bottom.top()});
  Bounds<Pixels> left = Bounds<Pixels>::from_corners({top.left(), top.bottom()}, {bottom.left() + w, bottom.top()});
  for (const Bounds<Pixels>& clip : {top, right, bottom, left}) {
    window.with_content_mask(ContentMask<Pixels>{clip}, [&] { window.paint_quad(quad); });
  }
}

}  // namespace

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
          Corners<Pixels> radii = clamped_radii(style, bounds, rem);
          window.paint_shadows(bounds, radii, style.box_shadow);
          if (style.background && !is_transparent(*style.background)) {
            window.paint_quad(PaintQuad{bounds, radii, style.background->color, Edges<Pixels>{},
                                        without_alpha(fill_color(*style.background)), style.border_style});
          }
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
          paint_border(style, bounds, radii, window);
        });
        return std::pair(std::monostate{}, std::move(stored));
      });
}

}  // namespace duve
