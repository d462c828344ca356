#pragma once
// `Canvas`: free drawing inside one laid-out box.
//
// A canvas is a styled leaf. Once its bounds are known its prepaint closure
// runs and returns a `T`; at paint it draws its style's box (shadows,
// background, then the paint closure, then the border) and hands the paint
// closure that `T`. It clips nothing itself and registers no hitbox: what a
// view needs of those it does in its closures, which receive the window.
//
//   canvas<Bounds<Pixels>>(
//       [](Bounds<Pixels> b, Window&, App&) { return b; },
//       [](Bounds<Pixels>, Bounds<Pixels> b, Window& w, App&) { w.paint_quad(fill(b, red)); })
//       .size_full();
//
// Built anew by every render; each closure runs at most once.

#include <optional>
#include <utility>

#include "duve/element.h"
#include "duve/elements/box_paint.h"
#include "duve/style.h"
#include "duve/styled.h"
#include "duve/window.h"
#include "util/unique_function.h"

namespace duve {

template <class T>
class Canvas : public Styled<Canvas<T>> {
 public:
  using PrepaintCallback = util::UniqueFunction<T(Bounds<Pixels>, Window&, App&)>;
  using PaintCallback = util::UniqueFunction<void(Bounds<Pixels>, T, Window&, App&)>;

  Canvas(PrepaintCallback prepaint, PaintCallback paint)
      : prepaint_callback_(std::move(prepaint)), paint_callback_(std::move(paint)) {}

  StyleRefinement& style() { return style_; }

  using RequestLayoutState = Style;
  using PrepaintState = std::optional<T>;
  std::optional<ElementId> id() const { return std::nullopt; }

  std::pair<LayoutId, Style> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    Style style;
    style.refine(style_);
    LayoutId id = window.request_layout(style, {}, app);
    return {id, std::move(style)};
  }

  std::optional<T> prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, Style&, Window& window,
                            App& app) {
    PrepaintCallback callback = std::move(prepaint_callback_);
    return callback(bounds, window, app);
  }

  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, Style& style, std::optional<T>& prepainted,
             Window& window, App& app) {
    T value = std::move(*prepainted);
    prepainted.reset();
    Corners<Pixels> radii = paint_box_before_content(bounds, style, window);
    PaintCallback callback = std::move(paint_callback_);
    callback(bounds, std::move(value), window, app);
    paint_box_border(bounds, style, radii, window);
  }

 private:
  PrepaintCallback prepaint_callback_;
  PaintCallback paint_callback_;
  StyleRefinement style_;
};

template <class T, class Prepaint, class Paint>
Canvas<T> canvas(Prepaint&& prepaint, Paint&& paint) {
  return Canvas<T>(std::forward<Prepaint>(prepaint), std::forward<Paint>(paint));
}

}  // namespace duve
