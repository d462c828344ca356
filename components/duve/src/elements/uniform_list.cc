#include "duve/elements/uniform_list.h"

#include <algorithm>
#include <cmath>

#include "util/fatal.h"
#include "duve/window.h"

namespace duve {

UniformList uniform_list(ElementId id, size_t item_count, UniformListRenderFn render_items) {
  return UniformList(std::move(id), item_count, std::move(render_items));
}

UniformList::UniformList(ElementId id, size_t item_count, UniformListRenderFn render_items)
    : item_count_(item_count), render_items_(std::move(render_items)) {
  interactivity_.element_id = std::move(id);
  // Every uniform list scrolls vertically.
  interactivity_.base_style->overflow.y = Overflow::Scroll;
}

UniformList& UniformList::track_scroll(const UniformListScrollHandle& handle) & {
  interactivity_.tracked_scroll_handle = handle.state().container_scroll;
  scroll_handle_ = handle;
  return *this;
}

UniformList& UniformList::with_horizontal_sizing_behavior(ListHorizontalSizingBehavior sizing) & {
  horizontal_sizing_ = sizing;
  if (sizing == ListHorizontalSizingBehavior::Unconstrained) interactivity_.base_style->overflow.x = Overflow::Scroll;
  return *this;
}

Size<Pixels> UniformList::measure_item(Window& window, App& app) {
  if (item_count_ == 0) return {};
  size_t index = std::min(item_to_measure_, item_count_ - 1);
  std::vector<AnyElement> rows = render_items_({index, index + 1}, window, app);
  if (rows.empty()) return {};
  return rows.back().layout_as_root({AvailableSpace::min_content(), AvailableSpace::min_content()}, window, app);
}

std::pair<LayoutId, UniformListFrameState> UniformList::request_layout(const std::optional<GlobalElementId>& global_id,
                                                                       Window& window, App& app) {
  Size<Pixels> item = measure_item(window, app);
  size_t count = item_count_;
  LayoutId id = interactivity_.request_layout(global_id, window, app, [&](Style& style, Window& w, App& a) {
    if (sizing_ == ListSizingBehavior::Auto) return w.request_layout(style, {}, a);
    return w.request_measured_layout(
        style, a, [count, item](Size<std::optional<Pixels>> known, Size<AvailableSpace> available, Window&, App&) {
          Pixels content = px(item.height.value * static_cast<float>(count));
          Pixels width = known.width                                                ? *known.width
                         : available.width.kind == AvailableSpace::Kind::Definite ? available.width.value
                                                                                   : item.width;
          Pixels height = available.height.kind == AvailableSpace::Kind::Definite
                              ? px(std::min(content.value, available.height.value.value))
                              : content;
          return Size<Pixels>{width, height};
        });
  });
  return {id, UniformListFrameState{}};
}

std::optional<Hitbox> UniformList::prepaint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds,
                                            UniformListFrameState& state, Window& window, App& app) {
  Style frame_style = interactivity_.compute_style(global_id, std::nullopt, window, app);
  const Style& style = frame_style;
  Pixels rem = window.rem_size();
  Edges<Pixels> border{style.border_widths.top.to_pixels(rem), style.border_widths.right.to_pixels(rem),
                       style.border_widths.bottom.to_pixels(rem), style.border_widths.left.to_pixels(rem)};
  Edges<Pixels> padding{style.padding.top.to_pixels(bounds.size.height, rem),
                        style.padding.right.to_pixels(bounds.size.width, rem),
                        style.padding.bottom.to_pixels(bounds.size.height, rem),
                        style.padding.left.to_pixels(bounds.size.width, rem)};
  Bounds<Pixels> padded{
      {bounds.origin.x + border.left + padding.left, bounds.origin.y + border.top + padding.top},
      {bounds.size.width - border.left - border.right - padding.left - padding.right,
       bounds.size.height - border.top - border.bottom - padding.top - padding.bottom}};

  Size<Pixels> item = measure_item(window, app);
  Pixels content_width = padded.size.width;
  if (horizontal_sizing_ == ListHorizontalSizingBehavior::Unconstrained) {
    content_width = px(std::max(padded.size.width.value, item.width.value));
  }
  Size<Pixels> content{content_width, px(item.height.value * static_cast<float>(item_count_))};

  if (!interactivity_.scroll_offset) util::fatal("a uniform list has no shared scroll offset");

  std::optional<UniformListScrollRequest> request;
  bool flipped = false;
  if (scroll_handle_) {
    UniformListScrollState& handle = scroll_handle_->state();
    handle.last_sizes = UniformListSizes{padded.size, content};
    request = std::exchange(handle.pending_scroll, std::nullopt);
    flipped = handle.flipped;
  }

  return interactivity_.prepaint(
      global_id, bounds, content, window, app,
      [&](const Style& current, Point<Pixels>, const std::optional<Hitbox>&, Window& w, App& a) {
        if (current.display == Display::None) return;
        prepaint_rows(bounds, padded, padding, item, content, request, flipped, state, w, a);
      });
}

void UniformList::prepaint_rows(Bounds<Pixels> bounds, Bounds<Pixels> padded, Edges<Pixels> padding,
                                Size<Pixels> item, Size<Pixels> content,
                                const std::optional<UniformListScrollRequest>& request, bool flipped,
                                UniformListFrameState& state, Window& window, App& app) {
  size_t n = item_count_;
  if (n == 0) return;
  bool unconstrained = horizontal_sizing_ == ListHorizontalSizingBehavior::Unconstrained;
  Point<Pixels>& offset = **interactivity_.scroll_offset;
  offset.y = uniform_list_settle_offset(offset.y, padded.size.height, content.height);
  if (offset.x.value != 0.0f && unconstrained &&
      content.width.value + padding.left.value + padding.right.value <= padded.size.width.value) {
    offset.x = px(0);
  }
  if (request) {
    offset.y = uniform_list_scroll_target(*request, flipped, offset.y, padded.size.height, item.height, n);
  }
  Point<Pixels> scroll = offset;

  UniformListRange visible =
      uniform_list_visible_range(scroll.y, padding.top, padded.size.height, item.height, n);
  std::vector<AnyElement> rows;
  if (flipped) {
    rows = render_items_({n - visible.end, n - visible.start}, window, app);
    std::reverse(rows.begin(), rows.end());
  } else {
    rows = render_items_(visible, window, app);
  }

  window.with_content_mask(ContentMask<Pixels>{bounds}, [&] {
    Pixels width = unconstrained ? px(padded.size.width.value + std::fabs(scroll.x.value)) : padded.size.width;
    Size<AvailableSpace> space{AvailableSpace::definite(width), AvailableSpace::definite(item.height)};
    size_t row = visible.start;
    for (AnyElement& element : rows) {
      if (row >= visible.end) break;
      Point<Pixels> origin{padded.origin.x + scroll.x,
                           padded.origin.y + scroll.y + px(item.height.value * static_cast<float>(row))};
      (void)element.prepaint_as_root(origin, space, window, app);
      state.items.push_back(std::move(element));
      ++row;
    }
  });

  Size<AvailableSpace> viewport{AvailableSpace::definite(padded.size.width),
                                AvailableSpace::definite(padded.size.height)};
  for (const std::shared_ptr<UniformListDecoration>& decoration : decorations_) {
    AnyElement element = decoration->compute(visible, padded, scroll, item.height, n, window, app);
    (void)element.prepaint_as_root(padded.origin + scroll, viewport, window, app);
    state.decorations.push_back(std::move(element));
  }
}

void UniformList::paint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds,
                        UniformListFrameState& state, std::optional<Hitbox>& hitbox, Window& window, App& app) {
  interactivity_.paint(global_id, bounds, hitbox, window, app, [&](const Style& style, Window& w, App& a) {
    if (style.display == Display::None) return;
    w.with_content_mask(ContentMask<Pixels>{bounds}, [&] {
      for (AnyElement& item : state.items) item.paint(w, a);
    });
    for (AnyElement& decoration : state.decorations) decoration.paint(w, a);
  });
}

}  // namespace duve
