#include "duve/elements/div.h"

#include <limits>

#include "../stack_guard.h"
#include "duve/window.h"

namespace duve {

void Div::extend(std::span<AnyElement> items) {
  children_.reserve(children_.size() + items.size());
  for (AnyElement& item : items) children_.push_back(std::move(item));
}

std::pair<LayoutId, DivFrameState> Div::request_layout(const std::optional<GlobalElementId>& global_id,
                                                        Window& window, App& app) {
  return with_stack_guard([&] {
    DivFrameState state;
    LayoutId layout_id =
        interactivity_.request_layout(global_id, window, app, [&](Style& style, Window& w, App& a) {
          state.child_layouts.reserve(children_.size());
          for (AnyElement& child : children_) state.child_layouts.push_back(child.request_layout(w, a));
          return w.request_layout(style, state.child_layouts, a);
        });
    return std::pair(layout_id, std::move(state));
  });
}

std::optional<Hitbox> Div::prepaint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds,
                                    DivFrameState& state, Window& window, App& app) {
  return with_stack_guard([&] {
    std::vector<Bounds<Pixels>> listener_bounds;
    if (child_bounds_listener_) listener_bounds.reserve(state.child_layouts.size());
    if (interactivity_.scroll_anchor) {
      *interactivity_.scroll_anchor->last_origin = bounds.origin - window.element_offset();
    }

    Size<Pixels> content_size = bounds.size;
    if (!state.child_layouts.empty()) {
      constexpr float kLargest = std::numeric_limits<float>::max();
      Point<Pixels> min{px(kLargest), px(kLargest)};
      // The far corner starts at the zero point, not at the first child.
      Point<Pixels> max{};
      std::vector<Bounds<Pixels>> all;
      all.reserve(state.child_layouts.size());
      for (LayoutId id : state.child_layouts) {
        Bounds<Pixels> child = element_detail::element_bounds(window, id);
        min = min.min(child.origin);
        max = max.max(child.bottom_right());
        all.push_back(child);
      }
      content_size = {max.x - min.x, max.y - min.y};
      if (interactivity_.tracked_scroll_handle) {
        interactivity_.tracked_scroll_handle->state().child_bounds = std::move(all);
      } else if (child_bounds_listener_) {
        listener_bounds = std::move(all);
      }
    }
    if (interactivity_.tracked_scroll_handle) interactivity_.tracked_scroll_handle->serve_active_item();

    return interactivity_.prepaint(
        global_id, bounds, content_size, window, app,
        [&](const Style& style, Point<Pixels> scroll_offset, const std::optional<Hitbox>&, Window& w, App& a) {
          if (style.display == Display::None) return;
          w.with_element_offset(scroll_offset, [&] {
            for (AnyElement& child : children_) (void)child.prepaint(w, a);
          });
          if (child_bounds_listener_) child_bounds_listener_(listener_bounds, w, a);
        });
  });
}

void Div::paint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds, DivFrameState&,
                std::optional<Hitbox>& hitbox, Window& window, App& app) {
  with_stack_guard([&] {
    interactivity_.paint(global_id, bounds, hitbox, window, app, [&](const Style& style, Window& w, App& a) {
      if (style.display == Display::None) return;
      for (AnyElement& child : children_) child.paint(w, a);
    });
  });
}

}  // namespace duve
