#pragma once
// A style's box painted around content, as containers paint it: corner radii
// in pixels clamped to half the shorter side, shadows and background before
// the content, the border (one quad per edge band) after it.
//
//   Corners<Pixels> radii = paint_box_before_content(bounds, style, window);
//   ... the content ...
//   paint_box_border(bounds, style, radii, window);

#include "duve/geometry.h"
#include "duve/style.h"

namespace duve {

class Window;

Corners<Pixels> paint_box_before_content(Bounds<Pixels> bounds, const Style& style, Window& window);
void paint_box_border(Bounds<Pixels> bounds, const Style& style, Corners<Pixels> radii, Window& window);

}  // namespace duve
