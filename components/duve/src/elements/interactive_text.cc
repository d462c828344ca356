#include "duve/elements/interactive_text.h"

#include <algorithm>

#include "duve/window.h"

namespace duve {

namespace {

std::optional<size_t> exact_index(const TextLayout& layout, Point<Pixels> position) {
  TextHit hit = layout.index_for_position(position);
  return hit.exact ? std::optional(hit.index) : std::nullopt;
}

bool contains(const ByteRange& range, size_t index) { return range.start <= index && index < range.end; }

}  // namespace

InteractiveText&& InteractiveText::on_click(std::vector<ByteRange> ranges,
                                            std::function<void(size_t, Window&, App&)> listener) && {
  clickable_ranges_ = std::move(ranges);
  click_listener_ = [listener = std::move(listener)](std::span<const ByteRange> ranges, const TextClickEvent& event,
                                                     Window& window, App& app) {
    for (size_t i = 0; i < ranges.size(); ++i) {
      if (contains(ranges[i], event.down_index) && contains(ranges[i], event.up_index)) listener(i, window, app);
    }
  };
  return std::move(*this);
}

std::pair<LayoutId, std::monostate> InteractiveText::request_layout(const std::optional<GlobalElementId>& id,
                                                                    Window& window, App& app) {
  return text_.request_layout(id, window, app);
}

Hitbox InteractiveText::prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                                 std::monostate& state, Window& window, App& app) {
  if (!id) util::fatal("interactive text needs an element id");
  return window.with_element_state<InteractiveTextState>(
      *id, [&](std::optional<InteractiveTextState> stored, Window& w) {
        InteractiveTextState kept = stored.value_or(InteractiveTextState{});
        if (tooltip_builder_) {
          tooltip_id_ = set_tooltip_on_window(kept.active_tooltip, w);
        } else {
          kept.active_tooltip->reset();
        }
        text_.prepaint(id, bounds, state, w, app);
        Hitbox hitbox = w.insert_hitbox(bounds, HitboxMode::Plain);
        return std::pair(hitbox, std::move(kept));
      });
}

void InteractiveText::paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, std::monostate& state,
                            Hitbox& hitbox, Window& window, App& app) {
  if (!id) util::fatal("interactive text needs an element id");
  window.with_element_state<InteractiveTextState>(*id, [&](std::optional<InteractiveTextState> stored, Window&) {
    InteractiveTextState kept = stored.value_or(InteractiveTextState{});
    std::optional<EntityId> view = window.current_view();
    TextLayout layout = text_.layout();

    if (click_listener_) {
      if (std::optional<size_t> under = exact_index(layout, window.mouse_position())) {
        bool clickable = std::any_of(clickable_ranges_.begin(), clickable_ranges_.end(),
                                     [&](const ByteRange& r) { return contains(r, *under); });
        if (clickable) window.set_cursor_style(CursorStyle::PointingHand, &hitbox);
      }
      Bounds<Pixels> visible = hitbox.bounds.intersect(hitbox.content_mask.bounds);
      window.on_mouse_event<MouseDownEvent>([layout, visible, down = kept.mouse_down_index](
                                                const MouseDownEvent& event, DispatchPhase phase, Window&, App&) {
        if (phase != DispatchPhase::Bubble || !visible.contains(event.position)) return;
        if (std::optional<size_t> index = exact_index(layout, event.position)) *down = index;
      });
      window.on_mouse_event<MouseUpEvent>(
          [layout, visible, down = kept.mouse_down_index, ranges = std::move(clickable_ranges_),
           listener = std::move(*click_listener_)](const MouseUpEvent& event, DispatchPhase phase, Window& window,
                                                   App& app) {
            if (phase != DispatchPhase::Bubble || !visible.contains(event.position)) return;
            std::optional<size_t> down_index = *down;
            down->reset();
            if (!down_index) return;
            if (std::optional<size_t> up_index = exact_index(layout, event.position)) {
              listener(ranges, TextClickEvent{*down_index, *up_index}, window, app);
            }
          });
      click_listener_.reset();
    }

    window.on_mouse_event<MouseMoveEvent>(
        [layout, hitbox, view, hovered = kept.hovered_index, listener = std::move(hover_listener_)](
            const MouseMoveEvent& event, DispatchPhase phase, Window& window, App& app) {
          if (phase != DispatchPhase::Bubble || !hitbox.is_hovered(window)) return;
          std::optional<size_t> index = exact_index(layout, event.position);
          if (index == *hovered) return;
          *hovered = index;
          if (listener) (*listener)(index, event, window, app);
          if (view) app.notify(*view);
        });
    hover_listener_.reset();

    if (tooltip_builder_) paint_tooltip(kept, layout, hitbox, window);

    text_.paint(id, bounds, state, state, window, app);
    return std::pair(std::monostate{}, std::move(kept));
  });
}

void InteractiveText::paint_tooltip(const InteractiveTextState& state, const TextLayout& layout, const Hitbox& hitbox,
                                    Window& window) {
  auto build = std::make_shared<std::function<std::optional<std::pair<AnyView, bool>>(Window&, App&)>>(
      [layout, builder = std::move(tooltip_builder_)](Window& w, App& a) -> std::optional<std::pair<AnyView, bool>> {
        std::optional<size_t> index = exact_index(layout, w.mouse_position());
        if (!index) return std::nullopt;
        std::optional<AnyView> view = (*builder)(*index, w, a);
        if (!view) return std::nullopt;
        return std::pair(std::move(*view), false);
      });
  tooltip_builder_.reset();
  // No tooltip opens while a press is pending.
  auto hovered = std::make_shared<std::function<bool(Window&)>>(
      [layout, hitbox, down = state.mouse_down_index](Window& w) {
        return !down->has_value() && hitbox.is_hovered(w) && exact_index(layout, w.mouse_position()).has_value();
      });
  auto hovered_during_prepaint = std::make_shared<std::function<bool(Window&)>>(
      [layout, hitbox, down = state.mouse_down_index](Window& w) {
        Point<Pixels> position = w.mouse_position();
        return !down->has_value() && hitbox.bounds.contains(position) && exact_index(layout, position).has_value();
      });
  register_tooltip_mouse_handlers(state.active_tooltip, tooltip_id_, std::move(build), kTooltipDelay,
                                  /*skip_delay_when_recent=*/true, std::move(hovered),
                                  std::move(hovered_during_prepaint), std::nullopt, window);
}

}  // namespace duve
