#pragma once
// The path tessellators: flattened outlines in, triangles with 16-bit
// indices out.
//
// Fill uses the even-odd rule and resolves self-intersections: the plane is
// cut into horizontal slabs at every vertex and crossing, where the edges do
// not cross, and each slab's inside spans become trapezoids (merged with the
// one above while they lie between the same two edges). Adjacent trapezoids
// compute shared corners from the same edge, so the mesh has no cracks.
//
// Stroke draws each piece as a quad, joins corners with a miter (a bevel
// when the miter would exceed the limit) and ends open lines with butt caps.
// Inner corners meet at one point where the pieces are long enough, so a
// translucent stroke does not darken there.
//
// Every triangle comes out counter-clockwise in y-up terms (positive signed
// area); degenerate ones are dropped.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "path/segment.h"

namespace duve::path {

inline constexpr size_t kMaxVertices = size_t{1} << 16;

struct Mesh {
  std::vector<Vec> vertices;
  std::vector<uint16_t> indices;
  // Set when more vertices were needed than 16-bit indices can address; the
  // indices are then meaningless.
  bool overflow = false;

  // Positions are rounded to the 32-bit floats the path will hold, so that
  // orientation and degeneracy are judged on what is drawn.
  uint16_t add_vertex(Vec v) {
    if (vertices.size() >= kMaxVertices) {
      overflow = true;
      return 0;
    }
    vertices.push_back({static_cast<float>(v.x), static_cast<float>(v.y)});
    return static_cast<uint16_t>(vertices.size() - 1);
  }

  void add_triangle(uint16_t a, uint16_t b, uint16_t c) {
    if (overflow) return;
    double area = (vertices[b] - vertices[a]).cross(vertices[c] - vertices[a]);
    if (area > 0.0) {
      indices.insert(indices.end(), {a, b, c});
    } else if (area < 0.0) {
      indices.insert(indices.end(), {a, c, b});
    }
  }
};

// Every polyline is taken as a closed ring.
Mesh tessellate_even_odd_fill(const std::vector<Polyline>& rings);

struct StrokeStyle {
  double line_width = 1.0;
  double miter_limit = 4.0;
};

Mesh tessellate_stroke(const std::vector<Polyline>& lines, const StrokeStyle& style);

}  // namespace duve::path
