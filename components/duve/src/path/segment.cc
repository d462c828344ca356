#include "path/segment.h"

#include <algorithm>

namespace duve::path {
namespace {

// More pieces than this for one curve would overflow any mesh anyway.
constexpr double kMaxSteps = 65536.0;

}  // namespace

Vec Segment::at(double t) const {
  switch (kind) {
    case SegmentKind::Line: return lerp(p[0], p[1], t);
    case SegmentKind::Quadratic: return lerp(lerp(p[0], p[1], t), lerp(p[1], p[2], t), t);
    case SegmentKind::Cubic: {
      Vec a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
      return lerp(lerp(a, b, t), lerp(b, c, t), t);
    }
  }
  return p[0];
}

std::pair<Segment, Segment> Segment::split(double t) const {
  switch (kind) {
    case SegmentKind::Line: {
      Vec m = lerp(p[0], p[1], t);
      return {line(p[0], m), line(m, p[1])};
    }
    case SegmentKind::Quadratic: {
      Vec a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), m = lerp(a, b, t);
      return {quadratic(p[0], a, m), quadratic(m, b, p[2])};
    }
    case SegmentKind::Cubic: {
      Vec a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
      Vec ab = lerp(a, b, t), bc = lerp(b, c, t), m = lerp(ab, bc, t);
      return {cubic(p[0], a, ab, m), cubic(m, bc, c, p[3])};
    }
  }
  return {*this, *this};
}

Segment Segment::sub(double t0, double t1) const {
  Segment tail = t0 > 0.0 ? split(t0).second : *this;
  if (t1 >= 1.0) return tail;
  double local = t0 < 1.0 ? (t1 - t0) / (1.0 - t0) : 1.0;
  return tail.split(local).first;
}

size_t Segment::flattening_steps(double tolerance) const {
  double deviation = 0.0;
  switch (kind) {
    case SegmentKind::Line: return 1;
    case SegmentKind::Quadratic:
      // Uniform steps of h deviate at most |p0 - 2p1 + p2| h^2 / 4.
      deviation = (p[0] - p[1] * 2.0 + p[2]).length() / 4.0;
      break;
    case SegmentKind::Cubic:
      // ... and for a cubic at most 3/4 of the larger second difference h^2.
      deviation = std::max((p[0] - p[1] * 2.0 + p[2]).length(), (p[1] - p[2] * 2.0 + p[3]).length()) * 0.75;
      break;
  }
  double steps = std::ceil(std::sqrt(deviation / tolerance));
  if (!(steps >= 1.0)) return 1;
  return static_cast<size_t>(std::min(steps, kMaxSteps));
}

bool flatten(const std::vector<SubPath>& path, double tolerance, size_t max_points, std::vector<Polyline>& out) {
  size_t total = 0;
  for (const SubPath& sub : path) {
    Polyline line;
    line.closed = sub.closed;
    line.points.push_back(sub.start);
    for (const Segment& seg : sub.segments) {
      size_t steps = seg.flattening_steps(tolerance);
      total += steps;
      if (total > max_points) return false;
      for (size_t i = 1; i < steps; ++i) line.points.push_back(seg.at(static_cast<double>(i) / steps));
      line.points.push_back(seg.to());
    }
    out.push_back(std::move(line));
  }
  return true;
}

}  // namespace duve::path
