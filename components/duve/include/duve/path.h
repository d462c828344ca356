#pragma once
// A filled vector shape as triangles: what `PathBuilder::build` produces in
// logical `Pixels` and what the scene holds in `ScaledPixels`.
//
// A path only reaches the scene through `for_scene`, which gives it the clip
// and the colour it is painted with and scales it to device pixels; a path
// without a content mask would be clipped away entirely.
//
//   Path<Pixels> path = QZ_TRY(PathBuilder::fill().move_to(a).line_to(b).line_to(c).build());
//   scene.insert_primitive(std::move(path).for_scene(content_mask, solid_background(color), scale_factor));

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "duve/background.h"
#include "duve/geometry.h"
#include "duve/units.h"

namespace duve {

using DrawOrder = uint32_t;
using PathId = size_t;

template <class P>
struct PathVertex {
  Point<P> xy_position;
  // Per-vertex coordinates for the path shader, chosen by the path builder.
  Point<float> st_position;
  ContentMask<P> content_mask;
};

static_assert(std::is_standard_layout_v<PathVertex<ScaledPixels>> && sizeof(PathVertex<ScaledPixels>) == 32);

template <class P>
struct Path {
  // Set by the scene: the path's index in the scene's list of paths.
  PathId id = 0;
  // Set by the scene on insertion.
  DrawOrder order = 0;
  Bounds<P> bounds;
  ContentMask<P> content_mask;
  std::vector<PathVertex<P>> vertices;
  Background color;
  Point<P> start;
  Point<P> current;
  size_t contour_count = 0;

  // An empty path at `start`, with zero-size bounds there.
  static Path at(Point<P> start) {
    Path path;
    path.bounds = {start, {}};
    path.start = start;
    path.current = start;
    return path;
  }

  // Appends one triangle; the bounds grow to contain its corners. The
  // vertices get an empty content mask.
  void push_triangle(const std::array<Point<P>, 3>& xy, const std::array<Point<float>, 3>& st) {
    for (const Point<P>& p : xy) {
      bounds = Bounds<P>::from_corners(bounds.origin.min(p), bounds.bottom_right().max(p));
    }
    for (size_t i = 0; i < 3; ++i) vertices.push_back({xy[i], st[i], {}});
  }

  // The same path with positions, bounds, masks and points multiplied by
  // `factor`; shader coordinates, colour, id, order and contours are kept.
  Path<ScaledPixels> scale(float factor) const
    requires std::is_same_v<P, Pixels>
  {
    Path<ScaledPixels> scaled;
    scaled.id = id;
    scaled.order = order;
    scaled.bounds = bounds.scale(factor);
    scaled.content_mask = content_mask.scale(factor);
    scaled.vertices.reserve(vertices.size());
    for (const PathVertex<P>& v : vertices) {
      scaled.vertices.push_back({v.xy_position.scale(factor), v.st_position, v.content_mask.scale(factor)});
    }
    scaled.color = color;
    scaled.start = start.scale(factor);
    scaled.current = current.scale(factor);
    scaled.contour_count = contour_count;
    return scaled;
  }

  // The path as the scene takes it: clipped by `content_mask`, painted with
  // `color` (element opacity already applied) and scaled to device pixels.
  Path<ScaledPixels> for_scene(const ContentMask<Pixels>& mask, const Background& paint, float scale_factor) &&
    requires std::is_same_v<P, Pixels>
  {
    content_mask = mask;
    color = paint;
    return scale(scale_factor);
  }
};

}  // namespace duve
