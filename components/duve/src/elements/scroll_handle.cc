#include "duve/elements/scroll_handle.h"

namespace duve {
namespace {

enum class Side { Before, Matching, After };

// Where `top` lies against one child's vertical extent, both edges inclusive.
Side compare(const Bounds<Pixels>& child, Pixels top) {
  if (top < child.top()) return Side::After;
  if (top > child.bottom()) return Side::Before;
  return Side::Matching;
}

// The offset on one axis that shows [start, end) inside [view_start, view_end).
Pixels bring_into_view(Pixels start, Pixels end, Pixels view_start, Pixels view_end, Pixels offset) {
  if (end - start > view_end - view_start) return view_start - start;
  if (start + offset < view_start) return view_start - start;
  if (end + offset > view_end) return view_end - end;
  return offset;
}

}  // namespace

size_t ScrollHandle::top_item() const {
  const ScrollHandleState& s = *state_;
  if (s.child_bounds.empty()) return 0;
  Pixels top = s.bounds.top() - s.offset->y;
  size_t base = 0;
  size_t size = s.child_bounds.size();
  while (size > 1) {
    size_t half = size / 2;
    size_t mid = base + half;
    if (compare(s.child_bounds[mid], top) != Side::After) base = mid;
    size -= half;
  }
  size_t index = compare(s.child_bounds[base], top) == Side::Before ? base + 1 : base;
  return std::min(index, s.child_bounds.size() - 1);
}

std::pair<size_t, Pixels> ScrollHandle::logical_scroll_top() const {
  size_t index = top_item();
  const ScrollHandleState& s = *state_;
  if (index >= s.child_bounds.size()) return {index, px(0)};
  return {index, s.child_bounds[index].top() + s.offset->y - s.bounds.top()};
}

void ScrollHandle::serve_active_item() {
  ScrollHandleState& s = *state_;
  if (!s.active_item || s.active_item->first >= s.child_bounds.size()) return;
  auto [index, strategy] = *s.active_item;
  const Bounds<Pixels> c = s.child_bounds[index];
  const Bounds<Pixels> v = s.bounds;
  Point<Pixels>& o = *s.offset;
  if (strategy == ScrollStrategy::AlignToTop) {
    o.y = v.top() - c.top();
  } else if (s.overflow.y == Overflow::Scroll) {
    o.y = bring_into_view(c.top(), c.bottom(), v.top(), v.bottom(), o.y);
  }
  if (s.overflow.x == Overflow::Scroll) o.x = bring_into_view(c.left(), c.right(), v.left(), v.right(), o.x);
  s.active_item.reset();
}

}  // namespace duve
