#pragma once
// `ScrollHandle`: the shared scroll state of one scrollable container.
//
// A view creates the handle once, keeps it across frames and attaches it to
// the container in every render (`Div::track_scroll`). Between frames the view
// reads where the container is scrolled and which child sits at the top, sets
// the offset, or asks for a child to be brought into view or for the content
// to go to the bottom; the container's prepaint serves those requests and
// records its children's bounds, its own bounds and the scroll range.
//
//   ScrollHandle scroll;                       // kept by the view
//   div().id("log").overflow_y_scroll().track_scroll(scroll) ...
//   scroll.scroll_to_item(12);                 // served at the next prepaint
//
// Copies share one state. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "duve/geometry.h"
#include "duve/style.h"
#include "duve/units.h"

namespace duve {

enum class ScrollStrategy : uint8_t {
  // Scroll as little as makes the child visible.
  BringIntoView = 0,
  // Put the child's top at the container's top.
  AlignToTop = 1,
};

struct ScrollHandleState {
  // Each child's bounds in window coordinates without the scroll offset.
  std::vector<Bounds<Pixels>> child_bounds;
  std::optional<std::pair<size_t, ScrollStrategy>> active_item;
  // The container's scroll offset cell itself: zero or negative after clamping.
  std::shared_ptr<Point<Pixels>> offset = std::make_shared<Point<Pixels>>();
  Bounds<Pixels> bounds;
  Size<Pixels> max_offset;
  Point<Overflow> overflow{Overflow::Visible, Overflow::Visible};
  bool scroll_to_bottom = false;
};

class ScrollHandle {
 public:
  ScrollHandle() : state_(std::make_shared<ScrollHandleState>()) {}

  Point<Pixels> offset() const { return *state_->offset; }
  // Clamped to the scroll range at the container's next prepaint.
  void set_offset(Point<Pixels> offset) { *state_->offset = offset; }
  // The child at the top edge of the visible area (0 without children).
  size_t top_item() const;
  // `top_item` and the distance from the container's top to that child's top.
  std::pair<size_t, Pixels> logical_scroll_top() const;

  // Requests served at the container's next prepaint.
  void scroll_to_item(size_t index, ScrollStrategy strategy = ScrollStrategy::BringIntoView) {
    state_->active_item = std::pair(index, strategy);
  }
  void scroll_to_bottom() { state_->scroll_to_bottom = true; }

  Bounds<Pixels> bounds() const { return state_->bounds; }
  Size<Pixels> max_offset() const { return state_->max_offset; }
  std::vector<Bounds<Pixels>> child_bounds() const { return state_->child_bounds; }
  std::optional<Bounds<Pixels>> bounds_for_item(size_t index) const {
    if (index >= state_->child_bounds.size()) return std::nullopt;
    return state_->child_bounds[index];
  }
  // The scrollable extent: the bounds grown by the scroll range.
  Size<Pixels> content_size() const {
    return {state_->bounds.size.width + state_->max_offset.width,
            state_->bounds.size.height + state_->max_offset.height};
  }

  // For the container's prepaint.
  ScrollHandleState& state() const { return *state_; }
  const std::shared_ptr<Point<Pixels>>& offset_cell() const { return state_->offset; }
  // Serves a pending bring-into-view request against the recorded children;
  // a request for a child that does not exist yet stays pending.
  void serve_active_item();

  friend bool operator==(const ScrollHandle& a, const ScrollHandle& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<ScrollHandleState> state_;
};

// A handle plus the spot where a container reports its origin, so that a
// view can scroll to that container inside an outer scroll area.
struct ScrollAnchor {
  ScrollHandle handle;
  std::shared_ptr<Point<Pixels>> last_origin = std::make_shared<Point<Pixels>>();
};

}  // namespace duve
