#pragma once
// Path geometry shared by the path builder's recorder, dasher and
// tessellators: points in double precision, line and Bézier segments, and
// sub-paths made of them.

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace duve::path {

struct Vec {
  double x = 0.0;
  double y = 0.0;

  Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
  Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
  Vec operator*(double f) const { return {x * f, y * f}; }
  Vec operator-() const { return {-x, -y}; }
  bool operator==(const Vec&) const = default;

  double dot(Vec o) const { return x * o.x + y * o.y; }
  double cross(Vec o) const { return x * o.y - y * o.x; }
  // Coordinates come from 32-bit floats, so squaring cannot overflow a double.
  double length() const { return std::sqrt(x * x + y * y); }
};

inline Vec lerp(Vec a, Vec b, double t) { return a + (b - a) * t; }

enum class SegmentKind : unsigned char { Line, Quadratic, Cubic };

// A line (p[0], p[1]), a quadratic (p[0], control p[1], p[2]) or a cubic
// (p[0], controls p[1] and p[2], p[3]).
struct Segment {
  SegmentKind kind = SegmentKind::Line;
  std::array<Vec, 4> p{};

  static Segment line(Vec from, Vec to) { return {SegmentKind::Line, {from, to}}; }
  static Segment quadratic(Vec from, Vec ctrl, Vec to) { return {SegmentKind::Quadratic, {from, ctrl, to}}; }
  static Segment cubic(Vec from, Vec c1, Vec c2, Vec to) { return {SegmentKind::Cubic, {from, c1, c2, to}}; }

  size_t point_count() const { return static_cast<size_t>(kind) + 2; }
  Vec from() const { return p[0]; }
  Vec to() const { return p[point_count() - 1]; }

  Vec at(double t) const;
  // The two halves at parameter t.
  std::pair<Segment, Segment> split(double t) const;
  // The part between parameters t0 < t1.
  Segment sub(double t0, double t1) const;

  // How many straight pieces keep the curve within `tolerance` of them.
  size_t flattening_steps(double tolerance) const;
};

// A run of connected segments. A closed sub-path ends with an explicit
// segment back to its start (unless it already ended there).
struct SubPath {
  Vec start;
  std::vector<Segment> segments;
  bool closed = false;
};

// A sub-path flattened to straight pieces.
struct Polyline {
  std::vector<Vec> points;
  bool closed = false;
};

// Flattens every sub-path within `tolerance`. Returns false (leaving `out`
// incomplete) when more than `max_points` points would be produced, which
// bounds the work done for absurd input.
bool flatten(const std::vector<SubPath>& path, double tolerance, size_t max_points, std::vector<Polyline>& out);

}  // namespace duve::path
