#include "duve/elements/list_state.h"

#include <algorithm>
#include <vector>

#include "duve/app.h"
#include "duve/window.h"

namespace duve {

using sum_tree::SeekBias;

namespace {

std::vector<ListItem> unsized_items(uint64_t count) { return std::vector<ListItem>(count, ListItem::unsized()); }

// The height of the items before `item_ix`.
Pixels height_before(const ListItemTree& tree, uint64_t item_ix) {
  auto cursor = tree.cursor<ListItemSummary>();
  return cursor.sum_until(Count{item_ix}, SeekBias::Pass).height;
}

// The larger of the two by the total order of floats.
Pixels max_px(Pixels a, Pixels b) { return a < b ? b : a; }
Pixels min_px(Pixels a, Pixels b) { return b < a ? b : a; }

// `value` when it is positive, else 0 (NaN included).
Pixels positive_or_zero(Pixels value) { return value.value > 0.0f ? value : Pixels(); }

}  // namespace

// ---- the record

ListOffset ListStateRecord::logical_scroll_top() const {
  if (scroll_anchor) return *scroll_anchor;
  if (anchoring == ListAnchor::Bottom) return {item_count(), Pixels()};
  return {};
}

void ListStateRecord::splice(uint64_t start, uint64_t end, uint64_t count) {
  auto cursor = item_tree.cursor<Count>();
  ListItemTree tree = cursor.slice(Count{start}, SeekBias::Pass);
  tree.extend_items(unsized_items(count));
  cursor.seek_onward(Count{end}, SeekBias::Pass);
  tree.append(cursor.take_rest());
  item_tree = std::move(tree);

  if (!scroll_anchor) return;
  ListOffset& anchor = *scroll_anchor;
  if (anchor.item_ix >= start && anchor.item_ix < end) {
    anchor = {start, Pixels()};
  } else if (anchor.item_ix >= end) {
    anchor.item_ix = anchor.item_ix - (end - start) + count;
  }
}

void ListStateRecord::anchor_at_height(Pixels top) {
  auto found = item_tree.find<ListItemSummary>(Height{top}, SeekBias::Pass);
  scroll_anchor = ListOffset{found.start.count, top - found.start.height};
}

// ---- the handle

ListState::ListState(uint64_t item_count, ListAnchor anchoring, Pixels overscan)
    : record_(std::make_shared<ListStateRecord>()) {
  record_->anchoring = anchoring;
  record_->overscan = overscan;
  record_->splice(0, 0, item_count);
}

uint64_t ListState::item_count() const {
  return with_record([](ListStateRecord& r) { return r.item_count(); });
}

void ListState::splice(uint64_t start, uint64_t end, uint64_t count) {
  with_record([&](ListStateRecord& r) { r.splice(start, end, count); });
}

void ListState::reset_to_count(uint64_t count) {
  with_record([&](ListStateRecord& r) {
    r.reset_pending = true;
    r.scroll_anchor.reset();
    r.drag_start_height.reset();
    r.splice(0, r.item_count(), count);
  });
}

void ListState::jump_to(ListOffset offset) {
  with_record([&](ListStateRecord& r) {
    uint64_t count = r.item_count();
    r.scroll_anchor = offset.item_ix >= count ? ListOffset{count, Pixels()} : offset;
    r.pending_fraction.reset();
  });
}

void ListState::remeasure() { remeasure_items(0, item_count()); }

void ListState::remeasure_items(uint64_t start, uint64_t end) {
  with_record([&](ListStateRecord& r) {
    if (r.scroll_anchor && r.scroll_anchor->item_ix >= start && r.scroll_anchor->item_ix < end) {
      auto cursor = r.item_tree.cursor<Count>();
      cursor.seek(Count{r.scroll_anchor->item_ix}, SeekBias::Pass);
      const ListItem* item = cursor.current_item();
      if (const ListItem::Sized* sized = item != nullptr ? item->as_sized() : nullptr) {
        float height = sized->measured_size.height.value;
        float fraction = height > 0.0f ? std::clamp(r.scroll_anchor->offset_in_item.value / height, 0.0f, 1.0f) : 0.0f;
        r.pending_fraction = std::pair(r.scroll_anchor->item_ix, fraction);
      }
    }

    auto cursor = r.item_tree.cursor<Count>();
    ListItemTree tree = cursor.slice(Count{start}, SeekBias::Pass);
    std::vector<ListItem> invalidated;
    while (cursor.position().value < end) {
      const ListItem* item = cursor.current_item();
      if (item == nullptr) break;
      invalidated.push_back(ListItem::unsized(item->known_size()));
      cursor.next();
    }
    tree.extend_items(std::move(invalidated));
    tree.append(cursor.take_rest());
    r.item_tree = std::move(tree);
  });
}

ListOffset ListState::logical_scroll_top() const {
  return with_record([](ListStateRecord& r) { return r.logical_scroll_top(); });
}

std::optional<ListOffset> ListState::scroll_anchor() const {
  return with_record([](ListStateRecord& r) { return r.scroll_anchor; });
}

void ListState::scroll_by(Pixels distance) {
  if (distance.value == 0.0f) return;
  with_record([&](ListStateRecord& r) {
    ListOffset top = r.logical_scroll_top();
    auto cursor = r.item_tree.cursor<ListItemSummary>();
    cursor.seek(Count{top.item_ix}, SeekBias::Pass);
    Pixels start = cursor.position().height + top.offset_in_item;
    Pixels target = positive_or_zero(start + distance);
    if (target > start) {
      cursor.seek_onward(Height{target}, SeekBias::Pass);
    } else {
      cursor.seek(Height{target}, SeekBias::Pass);
    }
    r.scroll_anchor = ListOffset{cursor.position().count, target - cursor.position().height};
  });
}

void ListState::scroll_to_reveal_item(uint64_t index) {
  with_record([&](ListStateRecord& r) {
    Pixels view_height = r.laid_out_bounds ? r.laid_out_bounds->size.height : Pixels();
    Edges<Pixels> padding = r.padding();
    ListOffset top = r.logical_scroll_top();
    if (index <= top.item_ix) {
      r.scroll_anchor = ListOffset{index, Pixels()};
      return;
    }
    auto cursor = r.item_tree.cursor<ListItemSummary>();
    cursor.seek(Count{index + 1}, SeekBias::Pass);
    Pixels bottom = cursor.position().height + padding.top;
    Pixels goal = max_px(Pixels(), bottom - view_height + padding.bottom);
    cursor.seek(Height{goal}, SeekBias::Stay);
    if (cursor.position().count >= top.item_ix) {
      r.scroll_anchor = ListOffset{cursor.position().count, goal - cursor.position().height};
    } else {
      r.scroll_anchor = top;
    }
  });
}

std::optional<Bounds<Pixels>> ListState::bounds_for_item(uint64_t index) const {
  return with_record([&](ListStateRecord& r) -> std::optional<Bounds<Pixels>> {
    ListOffset top = r.logical_scroll_top();
    Bounds<Pixels> bounds = r.laid_out_bounds.value_or(Bounds<Pixels>{});
    if (index < top.item_ix) return std::nullopt;
    auto cursor = r.item_tree.cursor<CountAndHeight>();
    cursor.seek(Count{top.item_ix}, SeekBias::Pass);
    Pixels view_top = cursor.position().second.value + top.offset_in_item;
    cursor.seek_onward(Count{index}, SeekBias::Pass);
    const ListItem* item = cursor.current_item();
    const ListItem::Sized* sized = item != nullptr ? item->as_sized() : nullptr;
    if (sized == nullptr || cursor.position().first.value != index) return std::nullopt;
    return Bounds<Pixels>{{bounds.origin.x, bounds.origin.y + cursor.position().second.value - view_top},
                          {bounds.size.width, sized->measured_size.height}};
  });
}

void ListState::set_offset_from_scrollbar(Point<Pixels> point) {
  with_record([&](ListStateRecord& r) {
    if (!r.laid_out_bounds) return;
    Pixels content = r.total_height();
    Edges<Pixels> padding = r.padding();
    Pixels scroll_max = positive_or_zero(content + padding.top + padding.bottom - r.laid_out_bounds->size.height);
    Pixels drag_offset = content - r.drag_start_height.value_or(content);
    Pixels target = min_px((point.y - drag_offset).abs(), scroll_max);
    if (target == scroll_max && r.anchoring == ListAnchor::Bottom) {
      r.scroll_anchor.reset();
    } else {
      r.anchor_at_height(target);
    }
  });
}

Point<Pixels> ListState::scroll_px_offset_for_scrollbar() const {
  return with_record([](ListStateRecord& r) {
    ListOffset top = r.logical_scroll_top();
    Pixels above = height_before(r.item_tree, top.item_ix);
    Pixels content = r.total_height();
    Pixels drag_offset = content - r.drag_start_height.value_or(content);
    return Point<Pixels>{Pixels(), -(above + top.offset_in_item - drag_offset)};
  });
}

void ListState::begin_scrollbar_drag() {
  with_record([](ListStateRecord& r) { r.drag_start_height = r.total_height(); });
}

void ListState::end_scrollbar_drag() {
  with_record([](ListStateRecord& r) { r.drag_start_height.reset(); });
}

Point<Pixels> ListState::max_scrollbar_offset() const {
  return with_record([](ListStateRecord& r) {
    Pixels view_height = r.laid_out_bounds ? r.laid_out_bounds->size.height : Pixels();
    return Point<Pixels>{Pixels(), max_px(Pixels(), r.drag_start_height.value_or(r.total_height()) - view_height)};
  });
}

Bounds<Pixels> ListState::viewport_bounds() const {
  return with_record([](ListStateRecord& r) { return r.laid_out_bounds.value_or(Bounds<Pixels>{}); });
}

void ListState::set_scroll_listener(ListScrollListener listener) {
  with_record([&](ListStateRecord& r) { r.scroll_listener = std::move(listener); });
}

void ListState::scroll_by_wheel(ListOffset painted_anchor, Pixels view_height, Pixels delta_y,
                                std::optional<EntityId> view, Window& window, App& app) {
  bool scrolled = with_record([&](ListStateRecord& r) {
    if (r.reset_pending) return false;
    Edges<Pixels> padding = r.padding();
    Pixels scroll_max = positive_or_zero(r.total_height() + padding.top + padding.bottom - view_height);
    Pixels top = height_before(r.item_tree, painted_anchor.item_ix) + painted_anchor.offset_in_item;
    Pixels target = min_px(positive_or_zero(top - delta_y), scroll_max);
    if (r.anchoring == ListAnchor::Bottom && target == scroll_max) {
      r.scroll_anchor.reset();
    } else {
      r.anchor_at_height(target);
    }

    if (r.scroll_listener) {
      auto cursor = r.item_tree.cursor<ListItemSummary>();
      cursor.seek(Count{painted_anchor.item_ix}, SeekBias::Pass);
      Pixels view_bottom = cursor.position().height + painted_anchor.offset_in_item + view_height;
      cursor.seek(Height{view_bottom}, SeekBias::Stay);
      uint64_t end = std::min(cursor.position().count + 1, r.item_count());
      ListScrolled event{{painted_anchor.item_ix, end}, r.item_count(), r.scroll_anchor.has_value()};
      r.scroll_listener(event, window, app);
    }
    return true;
  });
  if (scrolled && view) app.notify(*view);
}

ListItemTree ListState::item_tree() const {
  return with_record([](ListStateRecord& r) { return r.item_tree; });
}

}  // namespace duve
