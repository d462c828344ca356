#pragma once
// `ListState`: the shared state behind a variable-height `List`.
//
// The owning view creates it with an item count, keeps the handle, and tells
// it when items are inserted, removed or change height (`splice`,
// `remeasure_items`); the `List` element it builds every frame reads and
// writes the same state. Items live in a sum tree of counts and heights, so
// index ↔ pixel conversions cost O(log n). The scroll position is an item
// index plus an offset into that item, which stays put when items elsewhere
// change. A `Bottom` list without an explicit position follows its end.
//
//   ListState state(messages.size(), ListAnchor::Bottom, px(200));
//   state.splice(messages.size(), messages.size(), 1);  // one appended
//   List(state, [](uint64_t ix, Window&, App&) { return render_message(ix); });
//
// Copies share one record. Main thread only. Every operation holds the
// record exclusively; entering it again meanwhile (from an item renderer or
// the scroll listener) ends the program.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "duve/borrow.h"
#include "duve/elements/list_item.h"
#include "duve/entity_id.h"
#include "duve/fwd.h"
#include "duve/geometry.h"

namespace duve {

enum class ListAnchor : uint8_t { Top = 0, Bottom = 1 };

// A scroll position: the item at the top of the view and how far the view
// has scrolled into it (negative only for a short bottom-anchored list,
// which draws against the bottom edge).
struct ListOffset {
  uint64_t item_ix = 0;
  Pixels offset_in_item;

  bool operator==(const ListOffset&) const = default;
};

struct ListRange {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const ListRange&) const = default;
};

// Told to the scroll listener after a wheel scroll.
struct ListScrolled {
  ListRange visible_items;
  uint64_t total_items = 0;
  bool explicitly_scrolled = false;
};

using ListScrollListener = std::function<void(const ListScrolled&, Window&, App&)>;

// The record every `ListState` handle shares; the list element's layout
// works on it directly.
struct ListStateRecord {
  std::optional<ListOffset> scroll_anchor;
  // Where inside the anchor item the view stood before the item was
  // remeasured: (item index, fraction of its height).
  std::optional<std::pair<uint64_t, float>> pending_fraction;
  std::optional<Pixels> drag_start_height;
  ListItemTree item_tree;
  ListScrollListener scroll_listener;
  std::optional<Bounds<Pixels>> laid_out_bounds;
  std::optional<Edges<Pixels>> laid_out_padding;
  Pixels overscan;
  ListAnchor anchoring = ListAnchor::Top;
  // Set by `reset_to_count` until the next prepaint; wheel scrolls are
  // ignored meanwhile.
  bool reset_pending = false;
  BorrowFlag flag;

  uint64_t item_count() const { return item_tree.summary().count; }
  Pixels total_height() const { return item_tree.summary().height; }
  Edges<Pixels> padding() const { return laid_out_padding.value_or(Edges<Pixels>{}); }
  ListOffset logical_scroll_top() const;
  void splice(uint64_t start, uint64_t end, uint64_t count);
  // The anchor for the pixel position `top` from the start of the list.
  void anchor_at_height(Pixels top);
};

class ListState {
 public:
  ListState(uint64_t item_count, ListAnchor anchoring, Pixels overscan);

  uint64_t item_count() const;
  // Replaces items start..end by `count` unmeasured ones; the anchor
  // follows the items it stood on.
  void splice(uint64_t start, uint64_t end, uint64_t count);
  // Forgets every item and the scroll position; wheel scrolls are ignored
  // until the next frame.
  void reset_to_count(uint64_t count);
  void jump_to(ListOffset offset);
  void remeasure();
  // Marks items start..end for measuring again, keeping their last size as
  // an estimate and the view's relative place inside the anchor item.
  void remeasure_items(uint64_t start, uint64_t end);
  ListOffset logical_scroll_top() const;
  std::optional<ListOffset> scroll_anchor() const;
  // Positive distances move the content up.
  void scroll_by(Pixels distance);
  void scroll_to_reveal_item(uint64_t index);
  // Where a measured item at or below the view's top was laid out.
  std::optional<Bounds<Pixels>> bounds_for_item(uint64_t index) const;

  // ---- scrollbar
  void set_offset_from_scrollbar(Point<Pixels> point);
  Point<Pixels> scroll_px_offset_for_scrollbar() const;
  void begin_scrollbar_drag();
  void end_scrollbar_drag();
  Point<Pixels> max_scrollbar_offset() const;
  Bounds<Pixels> viewport_bounds() const;

  void set_scroll_listener(ListScrollListener listener);
  // A wheel scroll by `delta_y` relative to the anchor the list was painted
  // with; tells the listener and notifies `view`.
  void scroll_by_wheel(ListOffset painted_anchor, Pixels view_height, Pixels delta_y, std::optional<EntityId> view,
                       Window& window, App& app);

  // A snapshot of the items (sharing the tree).
  ListItemTree item_tree() const;
  bool operator==(const ListState& other) const { return record_ == other.record_; }

 private:
  friend class List;

  template <class F>
  decltype(auto) with_record(F&& f) const {
    BorrowGuard guard(record_->flag);
    return f(*record_);
  }

  std::shared_ptr<ListStateRecord> record_;
};

}  // namespace duve

template <>
struct fmt::formatter<duve::ListOffset> : fmt::formatter<std::string_view> {
  auto format(const duve::ListOffset& o, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "ListOffset {{ item_ix: {}, offset_in_item: {} }}", o.item_ix, o.offset_in_item);
  }
};
