#include "duve/elements/list.h"

#include <cmath>
#include <expected>
#include <memory>
#include <vector>

#include "duve/window.h"
#include "elements/list_layout.h"
#include "util/fatal.h"

namespace duve {

namespace {

// Pixels per wheel line.
constexpr float kLineHeight = 20.0f;

std::optional<TextStyleRefinement> text_refinement(const Style& style) {
  return style.text.is_some() ? std::optional(style.text) : std::nullopt;
}

Edges<Pixels> resolve_padding(const Style& style, Size<Pixels> size, Pixels rem_size) {
  return {style.padding.top.to_pixels(size.height, rem_size), style.padding.right.to_pixels(size.width, rem_size),
          style.padding.bottom.to_pixels(size.height, rem_size), style.padding.left.to_pixels(size.width, rem_size)};
}

// Whether two wheel deltas point the same way: +0 counts as positive, −0 as
// negative, and NaN agrees with nothing.
bool same_direction(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return false;
  return std::signbit(a) == std::signbit(b);
}

float coalesce_axis(float accumulated, float incoming) {
  return same_direction(accumulated, incoming) ? accumulated + incoming : incoming;
}

// Folds a wheel event into the deltas gathered since the frame was painted.
void coalesce(ScrollDelta& accumulated, const ScrollDelta& incoming) {
  if (accumulated.kind != incoming.kind) {
    accumulated = incoming;
  } else if (incoming.kind == ScrollDelta::Kind::Lines) {
    accumulated.lines = {coalesce_axis(accumulated.lines.x, incoming.lines.x),
                         coalesce_axis(accumulated.lines.y, incoming.lines.y)};
  } else {
    accumulated.pixels = {Pixels(coalesce_axis(accumulated.pixels.x.value, incoming.pixels.x.value)),
                          Pixels(coalesce_axis(accumulated.pixels.y.value, incoming.pixels.y.value))};
  }
}

}  // namespace

std::pair<LayoutId, std::monostate> List::request_layout(const std::optional<GlobalElementId>&, Window& window,
                                                         App& app) {
  Style style;
  if (sizing_ == ListSizing::StyleOnly) {
    style.refine(style_refinement_);
    return {window.request_layout(style, {}, app), {}};
  }
  style.overflow.y = Overflow::Scroll;
  style.refine(style_refinement_);
  LayoutId id = window.with_text_style(text_refinement(style), [&] {
    auto [widest, content] = list_state_.with_record([&](ListStateRecord& r) {
      Bounds<Pixels> bounds = r.laid_out_bounds.value_or(Bounds<Pixels>{});
      Pixels available_height = r.laid_out_bounds ? bounds.size.height : r.overscan;
      Edges<Pixels> padding = resolve_padding(style, bounds.size, window.rem_size());
      LayoutItemsResponse response = list_layout::layout_items(r, item_renderer_, std::nullopt, available_height,
                                                               padding.top, padding.bottom, window, app);
      return std::pair(response.widest_item, r.total_height());
    });
    return window.request_measured_layout(
        style, app,
        [widest, content](Size<std::optional<Pixels>> known, Size<AvailableSpace> available, Window&, App&) {
          Pixels width = known.width                                                   ? *known.width
                         : available.width.kind == AvailableSpace::Kind::Definite ? available.width.value
                                                                                      : widest;
          Pixels height = available.height.kind == AvailableSpace::Kind::Definite && available.height.value < content
                              ? available.height.value
                              : content;
          return Size<Pixels>{width, height};
        });
  });
  return {id, {}};
}

ListPrepaintState List::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&,
                                 Window& window, App& app) {
  return list_state_.with_record([&](ListStateRecord& r) {
    r.reset_pending = false;
    Style style;
    style.refine(style_refinement_);
    Hitbox hitbox = window.insert_hitbox(bounds, HitboxMode::Plain);
    Edges<Pixels> padding = resolve_padding(style, bounds.size, window.rem_size());

    // Items measured at another width no longer know their height.
    bool width_changed = !r.laid_out_bounds || r.laid_out_bounds->size.width != bounds.size.width ||
                         !r.laid_out_padding || r.laid_out_padding->left != padding.left ||
                         r.laid_out_padding->right != padding.right;
    if (width_changed) {
      r.item_tree = ListItemTree::from_items(std::vector<ListItem>(r.item_count(), ListItem::unsized()));
    }

    std::expected<LayoutItemsResponse, ListOffset> pass =
        list_layout::prepaint_items(r, item_renderer_, bounds, padding, /*autoscroll=*/true, window, app);
    if (!pass) {
      // An item asked to be scrolled into view: lay out again from there.
      // Without autoscroll the second pass always yields a response.
      r.scroll_anchor = pass.error();
      // Cached views in the items may have replayed the previous frame in
      // the discarded pass, which consumed it and left their stored ranges
      // pointing at rolled-back output: they render afresh instead.
      bool refreshing = window.is_refreshing();
      window.set_refreshing(true);
      pass = list_layout::prepaint_items(r, item_renderer_, bounds, padding, /*autoscroll=*/false, window, app);
      window.set_refreshing(refreshing);
    }
    LayoutItemsResponse response = std::move(*pass);
    r.laid_out_bounds = bounds;
    r.laid_out_padding = padding;
    return ListPrepaintState{hitbox, std::move(response)};
  });
}

void List::paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&,
                 ListPrepaintState& state, Window& window, App& app) {
  std::optional<EntityId> view = window.current_view();
  if (!view) util::fatal("a list painted outside a view");
  window.with_content_mask(ContentMask<Pixels>{bounds}, [&] {
    for (PlacedItem& item : state.items_layout.placed_items) item.element.paint(window, app);
  });

  auto accumulated = std::make_shared<ScrollDelta>(ScrollDelta::in_lines({0.0f, 0.0f}));
  window.on_mouse_event<ScrollWheelEvent>(
      [list_state = list_state_, view_height = bounds.size.height, painted = state.items_layout.resolved_top,
       hitbox = state.list_hitbox, view, accumulated](const ScrollWheelEvent& event, DispatchPhase phase,
                                                      Window& window, App& app) mutable {
        if (phase != DispatchPhase::Bubble || !hitbox.should_handle_scroll(window)) return;
        coalesce(*accumulated, event.delta);
        Pixels delta_y = accumulated->kind == ScrollDelta::Kind::Lines ? Pixels(accumulated->lines.y * kLineHeight)
                                                                        : accumulated->pixels.y;
        list_state.scroll_by_wheel(painted, view_height, delta_y, view, window, app);
      });
}

}  // namespace duve
