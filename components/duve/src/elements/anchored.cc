#include "duve/elements/anchored.h"

#include <cmath>
#include <limits>

#include "duve/window.h"

namespace duve {

namespace {

Corner other_side_x(Corner corner) {
  switch (corner) {
    case Corner::TopLeft: return Corner::TopRight;
    case Corner::TopRight: return Corner::TopLeft;
    case Corner::BottomLeft: return Corner::BottomRight;
    case Corner::BottomRight: return Corner::BottomLeft;
  }
  return corner;
}

Corner other_side_y(Corner corner) {
  switch (corner) {
    case Corner::TopLeft: return Corner::BottomLeft;
    case Corner::TopRight: return Corner::BottomRight;
    case Corner::BottomLeft: return Corner::TopLeft;
    case Corner::BottomRight: return Corner::TopRight;
  }
  return corner;
}

// Halves away from zero.
Pixels whole(Pixels v) { return px(std::round(v.value)); }

}  // namespace

Bounds<Pixels> bounds_for_corner(Corner corner, Point<Pixels> point, Size<Pixels> size) {
  Point<Pixels> origin = point;
  if (corner == Corner::TopRight || corner == Corner::BottomRight) origin.x = point.x - size.width;
  if (corner == Corner::BottomLeft || corner == Corner::BottomRight) origin.y = point.y - size.height;
  return {origin, size};
}

std::pair<LayoutId, std::vector<LayoutId>> Anchored::request_layout(const std::optional<GlobalElementId>&,
                                                                    Window& window, App& app) {
  std::vector<LayoutId> child_ids;
  child_ids.reserve(children_.size());
  for (AnyElement& child : children_) child_ids.push_back(child.request_layout(window, app));
  Style style;
  style.position = Position::Absolute;
  style.display = Display::Flex;
  return {window.request_layout(style, child_ids, app), std::move(child_ids)};
}

std::monostate Anchored::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds,
                                  std::vector<LayoutId>& child_ids, Window& window, App& app) {
  if (child_ids.empty()) return {};
  constexpr float kFar = std::numeric_limits<float>::max();
  Point<Pixels> min{px(kFar), px(kFar)};
  Point<Pixels> max{px(0), px(0)};
  for (LayoutId id : child_ids) {
    Bounds<Pixels> child = element_detail::element_bounds(window, id);
    min = min.min(child.origin);
    max = max.max(child.bottom_right());
  }
  Size<Pixels> size{max.x - min.x, max.y - min.y};

  Point<Pixels> anchor = anchor_.value_or(mode_ == AnchoredPositionMode::Window ? bounds.origin : Point<Pixels>{});
  Point<Pixels> placement = anchor + offset_.value_or(Point<Pixels>{});
  if (mode_ == AnchoredPositionMode::Local) placement = placement + bounds.origin;
  Bounds<Pixels> desired = bounds_for_corner(corner_, placement, size);
  Bounds<Pixels> limits = window.viewport();

  if (fit_.kind == AnchoredFitMode::Kind::SwitchAnchor) {
    Corner corner = corner_;
    if (desired.left() < px(0) || desired.right() > limits.right()) {
      Corner flipped = other_side_x(corner);
      Bounds<Pixels> candidate = bounds_for_corner(flipped, anchor, size);
      if (!(candidate.left() < px(0)) && !(candidate.right() > limits.right())) {
        desired = candidate;
        corner = flipped;
      }
    }
    if (desired.top() < px(0) || desired.bottom() > limits.bottom()) {
      Bounds<Pixels> candidate = bounds_for_corner(other_side_y(corner), anchor, size);
      if (!(candidate.top() < px(0)) && !(candidate.bottom() > limits.bottom())) desired = candidate;
    }
  }

  // This platform's windows have no client inset.
  Edges<Pixels> margins =
      fit_.kind == AnchoredFitMode::Kind::SnapToWindowWithMargin ? fit_.margins : Edges<Pixels>{};
  if (desired.right() > limits.right()) {
    desired.origin.x = desired.origin.x - (desired.right() - limits.right() + margins.right);
  }
  if (desired.left() < px(0)) desired.origin.x = margins.left;
  if (desired.bottom() > limits.bottom()) {
    desired.origin.y = desired.origin.y - (desired.bottom() - limits.bottom() + margins.bottom);
  }
  if (desired.top() < px(0)) desired.origin.y = margins.top;

  Point<Pixels> offset{whole(desired.origin.x - bounds.origin.x), whole(desired.origin.y - bounds.origin.y)};
  auto prepaint_children = [&] {
    for (AnyElement& child : children_) (void)child.prepaint(window, app);
  };
  if (offset.x == px(0) && offset.y == px(0)) {
    prepaint_children();
  } else {
    window.with_element_offset(offset, prepaint_children);
  }
  return {};
}

void Anchored::paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::vector<LayoutId>&, std::monostate&,
                     Window& window, App& app) {
  for (AnyElement& child : children_) child.paint(window, app);
}

}  // namespace duve
