#include "duve/object_fit.h"

namespace duve {
namespace {

Bounds<Pixels> centered(const Bounds<Pixels>& bounds, Size<Pixels> size) {
  Point<Pixels> origin{bounds.origin.x + (bounds.size.width - size.width) * 0.5f,
                       bounds.origin.y + (bounds.size.height - size.height) * 0.5f};
  return {origin, size};
}

Bounds<Pixels> contain(const Bounds<Pixels>& bounds, float image_w, float image_h) {
  float image_ratio = image_w / image_h;
  float bounds_ratio = bounds.size.width.value / bounds.size.height.value;
  Size<Pixels> size = bounds_ratio > image_ratio
                          ? Size<Pixels>{px(image_w * bounds.size.height.value / image_h), bounds.size.height}
                          : Size<Pixels>{bounds.size.width, px(image_h * bounds.size.width.value / image_w)};
  return centered(bounds, size);
}

}  // namespace

Bounds<Pixels> get_bounds(ObjectFit fit, const Bounds<Pixels>& bounds, const Size<DevicePixels>& image_size) {
  float image_w = static_cast<float>(image_size.width.value);
  float image_h = static_cast<float>(image_size.height.value);
  switch (fit) {
    case ObjectFit::Fill: return bounds;
    case ObjectFit::Contain: return contain(bounds, image_w, image_h);
    case ObjectFit::Cover: {
      float image_ratio = image_w / image_h;
      float bounds_ratio = bounds.size.width.value / bounds.size.height.value;
      Size<Pixels> size = bounds_ratio > image_ratio
                              ? Size<Pixels>{bounds.size.width, px(image_h * bounds.size.width.value / image_w)}
                              : Size<Pixels>{px(image_w * bounds.size.height.value / image_h), bounds.size.height};
      return centered(bounds, size);
    }
    case ObjectFit::ScaleDown:
      if (bounds.size.width.value >= image_w && bounds.size.height.value >= image_h) {
        return centered(bounds, {px(image_w), px(image_h)});
      }
      return contain(bounds, image_w, image_h);
    case ObjectFit::None: break;
  }
  return {bounds.origin, {px(image_w), px(image_h)}};
}

}  // namespace duve
