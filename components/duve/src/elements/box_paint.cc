#include "duve/elements/box_paint.h"

#include <algorithm>

#include "duve/window.h"

namespace duve {

namespace {

bool is_transparent(const Background& background) {
  if (background.tag == BackgroundTag::LinearGradient) {
    return background.colors[0].color.a == 0.0f && background.colors[1].color.a == 0.0f;
  }
  return background.solid.a == 0.0f;
}

Hsla first_color(const Background& background) {
  return background.tag == BackgroundTag::LinearGradient ? background.colors[0].color : background.solid;
}

}  // namespace

Corners<Pixels> paint_box_before_content(Bounds<Pixels> bounds, const Style& style, Window& window) {
  Pixels rem = window.rem_size();
  Pixels limit = min_of(bounds.size.width, bounds.size.height) / 2.0f;
  Corners<Pixels> radii = style.corner_radii.map([&](AbsoluteLength r) { return min_of(r.to_pixels(rem), limit); });
  window.paint_shadows(bounds, radii, style.box_shadow);
  if (style.background && !is_transparent(style.background->color)) {
    PaintQuad quad = fill(bounds, style.background->color);
    quad.corner_radii = radii;
    quad.border_color = first_color(style.background->color).opacity(0.0f);
    quad.border_style = style.border_style;
    window.paint_quad(quad);
  }
  return radii;
}

void paint_box_border(Bounds<Pixels> bounds, const Style& style, Corners<Pixels> radii, Window& window) {
  if (!style.border_color || style.border_color->a == 0.0f) return;
  Pixels rem = window.rem_size();
  Edges<Pixels> widths = style.border_widths.map([&](AbsoluteLength w) { return w.to_pixels(rem); });
  if (widths.top == px(0) && widths.right == px(0) && widths.bottom == px(0) && widths.left == px(0)) return;
  Pixels w = max_of(max_of(widths.top, widths.right), max_of(widths.bottom, widths.left));
  Pixels r = max_of(max_of(radii.top_left, radii.top_right), max_of(radii.bottom_right, radii.bottom_left));
  Pixels band = max_of(w, r);

  PaintQuad quad;
  quad.bounds = bounds;
  quad.corner_radii = radii;
  quad.background = solid_background(style.border_color->opacity(0.0f));
  quad.border_widths = widths;
  quad.border_color = *style.border_color;
  quad.border_style = style.border_style;

  Bounds<Pixels> top = Bounds<Pixels>::from_corners(bounds.origin, {bounds.right(), bounds.top() + band});
  Bounds<Pixels> bottom =
      Bounds<Pixels>::from_corners({bounds.left(), bounds.bottom() - band}, bounds.bottom_right());
  Bounds<Pixels> right = Bounds<Pixels>::from_corners({top.right() - w, top.bottom()}, {bottom.right(), bottom.top()});
  Bounds<Pixels> left = Bounds<Pixels>::from_corners({top.left(), top.bottom()}, {bottom.left() + w, bottom.top()});
  // The quad is painted once per side, each clipped to its band, so that the
  // renderer's per-side work stays within one strip.
  for (const Bounds<Pixels>& mask : {top, right, bottom, left}) {
    window.with_content_mask(ContentMask<Pixels>{mask}, [&] { window.paint_quad(quad); });
  }
}

}  // namespace duve
