#pragma once
// How an image of a given pixel size is placed inside an element's bounds.
//
//   Bounds<Pixels> dest = get_bounds(ObjectFit::Contain, bounds, image_size);

#include <cstdint>

#include "duve/enum_names.h"
#include "duve/geometry.h"

namespace duve {

// Fill stretches; Contain fits inside, centred; Cover covers, centred (it may
// extend beyond the bounds); ScaleDown is Contain for images larger than the
// bounds and the image's own size, centred, otherwise; None is the image's
// own size at the bounds' origin.
#define DUVE_OBJECT_FIT(X) X(Fill) X(Contain) X(Cover) X(ScaleDown) X(None)
DUVE_NAMED_ENUM(ObjectFit, uint8_t, DUVE_OBJECT_FIT)

Bounds<Pixels> get_bounds(ObjectFit fit, const Bounds<Pixels>& bounds, const Size<DevicePixels>& image_size);

}  // namespace duve
