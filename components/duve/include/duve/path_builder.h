#pragma once
// Describes a vector shape in logical pixels (lines, arcs and curves), fills
// or strokes it, and turns it into a scene `Path` of triangles.
//
//   auto ring = PathBuilder::stroke(px(2))
//                   .move_to({px(10), px(0)})
//                   .arc_to({px(10), px(10)}, 0.0f, false, true, {px(0), px(10)})
//                   .build();               // util::Result<Path<Pixels>>
//   if (ring) window.paint_path(std::move(*ring), color);
//
// Fills use the even-odd rule (a self-crossing star leaves its inner
// pentagon empty) and close every sub-path. Strokes have butt caps and miter
// joins (bevelled beyond the miter limit, 4) and leave open sub-paths open.
// Curves are flattened to within 0.1 px. One path can have at most 65,536
// vertices; a shape that needs more fails to build and is not drawn.
//
// A builder is a plain value owned by the drawing code; `build` consumes it.

#include <optional>
#include <span>
#include <vector>

#include "duve/geometry.h"
#include "duve/path.h"
#include "duve/units.h"
#include "util/error.h"

namespace duve {

namespace path {
struct SubPath;
}

struct FillOptions {
  // Largest distance, in path units, between a curve and its flattening.
  float tolerance = 0.1f;
};

struct StrokeOptions {
  float line_width = 1.0f;
  float miter_limit = 4.0f;
  float tolerance = 0.1f;
};

// A 2-D affine transform: (x, y) maps to
// (m11·x + m21·y + m31, m12·x + m22·y + m32).
struct PathTransform {
  float m11 = 1.0f, m12 = 0.0f;
  float m21 = 0.0f, m22 = 1.0f;
  float m31 = 0.0f, m32 = 0.0f;
};

class PathBuilder {
 public:
  static PathBuilder fill();
  static PathBuilder stroke(Pixels line_width);

  PathBuilder(PathBuilder&&) noexcept;
  PathBuilder& operator=(PathBuilder&&) noexcept;
  ~PathBuilder();

  // Ends any open sub-path (without closing it) and begins one at `to`.
  PathBuilder& move_to(Point<Pixels> to) &;
  PathBuilder&& move_to(Point<Pixels> to) && { return std::move(move_to(to)); }

  // A straight segment to `to`; with no sub-path open it only begins one there.
  PathBuilder& line_to(Point<Pixels> to) &;
  PathBuilder&& line_to(Point<Pixels> to) && { return std::move(line_to(to)); }

  // Quadratic and cubic Bézier segments; with no sub-path open one first
  // begins at the current point.
  PathBuilder& curve_to(Point<Pixels> to, Point<Pixels> ctrl) &;
  PathBuilder&& curve_to(Point<Pixels> to, Point<Pixels> ctrl) && { return std::move(curve_to(to, ctrl)); }
  PathBuilder& cubic_bezier_to(Point<Pixels> to, Point<Pixels> ctrl_a, Point<Pixels> ctrl_b) &;
  PathBuilder&& cubic_bezier_to(Point<Pixels> to, Point<Pixels> ctrl_a, Point<Pixels> ctrl_b) && {
    return std::move(cubic_bezier_to(to, ctrl_a, ctrl_b));
  }

  // An elliptical arc to `to` as an SVG path arc command draws it: `radii`
  // holds the x and y radius, `x_rotation` turns the ellipse's x axis (in
  // radians). Radii that are practically zero give a straight line. With no
  // sub-path open one first begins at the current point.
  PathBuilder& arc_to(Point<Pixels> radii, float x_rotation, bool large_arc, bool sweep, Point<Pixels> to) &;
  PathBuilder&& arc_to(Point<Pixels> radii, float x_rotation, bool large_arc, bool sweep, Point<Pixels> to) && {
    return std::move(arc_to(radii, x_rotation, large_arc, sweep, to));
  }

  // Closes the open sub-path with a segment back to its start.
  PathBuilder& close() &;
  PathBuilder&& close() && { return std::move(close()); }

  // Moves the shape by `offset`, after any transform already set.
  PathBuilder& translate(Point<Pixels> offset) &;
  PathBuilder&& translate(Point<Pixels> offset) && { return std::move(translate(offset)); }

  // Drawn and gap lengths, alternating, starting with drawn; strokes only.
  // A pattern with no positive length is ignored.
  PathBuilder& dash_array(std::span<const Pixels> lengths) &;
  PathBuilder&& dash_array(std::span<const Pixels> lengths) && { return std::move(dash_array(lengths)); }

  // Tessellates the shape into a path in `Pixels` whose triangles all have
  // the shader coordinates (0, 1). Fails when the shape needs more vertices
  // than 16-bit indices address or has a non-finite coordinate.
  util::Result<Path<Pixels>> build() &&;

 private:
  enum class Style { Fill, Stroke };

  explicit PathBuilder(Style style);
  path::SubPath& open_sub_path();

  Style style_;
  FillOptions fill_options_;
  StrokeOptions stroke_options_;
  std::optional<PathTransform> transform_;
  std::vector<Pixels> dash_pattern_;
  std::vector<path::SubPath> sub_paths_;
  bool open_ = false;
  Point<Pixels> current_;
};

}  // namespace duve
