#pragma once
// `Anchored`: places its children as one block at an anchor point, out of the
// normal flow, and keeps the block inside the window (popovers, menus).
//
// The overlay is an absolutely positioned node. At prepaint it measures the
// union of its children's bounds, puts the chosen corner of that block on the
// anchor point (plus an optional offset), then keeps it in the window by
// snapping it back inside (optionally with margins) or by switching to the
// opposite corner, and prepaints the children moved by a whole-pixel offset.
//
//   anchored().position(click).anchor(Corner::TopRight).snap_to_window_with_margin(Edges<Pixels>::all(px(8)))
//       .child(menu)

#include <optional>
#include <span>
#include <vector>

#include "duve/element.h"

namespace duve {

enum class Corner : uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };

// How the block stays inside the window.
struct AnchoredFitMode {
  enum class Kind : uint8_t { SnapToWindow, SnapToWindowWithMargin, SwitchAnchor };
  Kind kind = Kind::SwitchAnchor;
  // top, right, bottom, left; used by `SnapToWindowWithMargin` only.
  Edges<Pixels> margins;
};

// Whether the anchor is in window coordinates or relative to the overlay's
// own origin.
enum class AnchoredPositionMode : uint8_t { Window, Local };

// Where a block of `size` lies with its `corner` on `point`.
Bounds<Pixels> bounds_for_corner(Corner corner, Point<Pixels> point, Size<Pixels> size);

class Anchored : public ParentElement<Anchored> {
 public:
  Anchored&& anchor(Corner corner) && {
    corner_ = corner;
    return std::move(*this);
  }
  Anchored&& position(Point<Pixels> anchor) && {
    anchor_ = anchor;
    return std::move(*this);
  }
  Anchored&& offset(Point<Pixels> offset) && {
    offset_ = offset;
    return std::move(*this);
  }
  Anchored&& position_mode(AnchoredPositionMode mode) && {
    mode_ = mode;
    return std::move(*this);
  }
  Anchored&& snap_to_window() && {
    fit_ = {AnchoredFitMode::Kind::SnapToWindow, {}};
    return std::move(*this);
  }
  Anchored&& snap_to_window_with_margin(Edges<Pixels> margins) && {
    fit_ = {AnchoredFitMode::Kind::SnapToWindowWithMargin, margins};
    return std::move(*this);
  }
  Anchored&& switch_anchor() && {
    fit_ = {AnchoredFitMode::Kind::SwitchAnchor, {}};
    return std::move(*this);
  }

  void extend(std::span<AnyElement> items) {
    for (auto& item : items) children_.push_back(std::move(item));
  }

  // The children's layout ids.
  using RequestLayoutState = std::vector<LayoutId>;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::vector<LayoutId>> request_layout(const std::optional<GlobalElementId>&, Window& window,
                                                            App& app);
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds,
                          std::vector<LayoutId>& child_ids, Window& window, App& app);
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::vector<LayoutId>&, std::monostate&,
             Window& window, App& app);

 private:
  std::vector<AnyElement> children_;
  Corner corner_ = Corner::TopLeft;
  std::optional<Point<Pixels>> anchor_;
  std::optional<Point<Pixels>> offset_;
  AnchoredFitMode fit_;
  AnchoredPositionMode mode_ = AnchoredPositionMode::Window;
};

inline Anchored anchored() { return Anchored(); }

}  // namespace duve
