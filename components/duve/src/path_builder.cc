#include "duve/path_builder.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "path/dash.h"
#include "path/segment.h"
#include "path/tessellate.h"
#include "util/fatal.h"

namespace duve {
namespace {

using path::Segment;
using path::SubPath;
using path::Vec;

// Radii below this draw an arc as a straight line.
constexpr double kZeroRadius = 1e-5;
// Share of the flattening tolerance that an arc's quadratic approximation may
// use up.
constexpr double kArcToleranceShare = 0.1;
constexpr double kMaxArcPieces = 1024.0;

Vec to_vec(Point<Pixels> p) { return {p.x.value, p.y.value}; }

util::Result<Path<Pixels>> build_path(const path::Mesh& mesh) {
  if (mesh.vertices.empty()) return Path<Pixels>::at({px(0), px(0)});
  auto point = [&](uint16_t index) {
    if (index >= mesh.vertices.size()) util::fatal("path tessellation produced an index that names no vertex");
    const Vec& v = mesh.vertices[index];
    return Point<Pixels>{px(static_cast<float>(v.x)), px(static_cast<float>(v.y))};
  };
  Path<Pixels> path = Path<Pixels>::at(point(0));
  path.vertices.reserve(mesh.indices.size() / 3 * 3);
  const Point<float> st{0.0f, 1.0f};
  for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
    path.push_triangle({point(mesh.indices[k]), point(mesh.indices[k + 1]), point(mesh.indices[k + 2])}, {st, st, st});
  }
  return path;
}

util::Error too_many_vertices() {
  return util::Error::format("path needs more than {} vertices", path::kMaxVertices);
}

// Appends an SVG arc from `from` to `to` as quadratic segments, each short
// enough to stay within `tolerance` of the ellipse.
void append_arc(SubPath& sub, Vec from, Vec radii, double rotation, bool large_arc, bool sweep, Vec to,
                double tolerance) {
  double rx = std::fabs(radii.x), ry = std::fabs(radii.y);
  if (from == to) return;
  if (!(rx >= kZeroRadius && ry >= kZeroRadius && std::isfinite(rx) && std::isfinite(ry) && std::isfinite(rotation))) {
    sub.segments.push_back(Segment::line(from, to));
    return;
  }
  double cos_r = std::cos(rotation), sin_r = std::sin(rotation);
  // The end points in the ellipse's own axes, relative to their midpoint.
  Vec half = (from - to) * 0.5;
  Vec p{cos_r * half.x + sin_r * half.y, -sin_r * half.x + cos_r * half.y};
  // Radii too small to reach are scaled up just enough.
  double lambda = (p.x * p.x) / (rx * rx) + (p.y * p.y) / (ry * ry);
  if (lambda > 1.0) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  double num = rx * rx * ry * ry - rx * rx * p.y * p.y - ry * ry * p.x * p.x;
  double den = rx * rx * p.y * p.y + ry * ry * p.x * p.x;
  double coef = den > 0.0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  if (large_arc == sweep) coef = -coef;
  Vec c{coef * rx * p.y / ry, -coef * ry * p.x / rx};
  Vec mid = (from + to) * 0.5;
  Vec center{cos_r * c.x - sin_r * c.y + mid.x, sin_r * c.x + cos_r * c.y + mid.y};

  auto angle = [](Vec u) { return std::atan2(u.y, u.x); };
  Vec u{(p.x - c.x) / rx, (p.y - c.y) / ry};
  Vec v{(-p.x - c.x) / rx, (-p.y - c.y) / ry};
  double start_angle = angle(u);
  double sweep_angle = angle(v) - start_angle;
  constexpr double kTau = 2.0 * std::numbers::pi;
  if (sweep && sweep_angle < 0.0) sweep_angle += kTau;
  if (!sweep && sweep_angle > 0.0) sweep_angle -= kTau;

  auto on_ellipse = [&](double ux, double uy) {
    double x = rx * ux, y = ry * uy;
    return Vec{center.x + cos_r * x - sin_r * y, center.y + sin_r * x + cos_r * y};
  };
  // A quadratic through the ends of an arc of angle a, with its control where
  // the tangents meet, strays about r·a⁴/128 from the circle.
  double max_step = std::min(std::numbers::pi / 4.0, std::pow(128.0 * tolerance / std::max(rx, ry), 0.25));
  // Capped so that absurd radii cannot exhaust memory while recording.
  double wanted = std::ceil(std::fabs(sweep_angle) / max_step - 1e-9);
  int pieces = static_cast<int>(std::clamp(wanted, 1.0, kMaxArcPieces));
  double step = sweep_angle / pieces;
  Vec start = from;
  for (int i = 0; i < pieces; ++i) {
    double a0 = start_angle + step * i;
    double middle = a0 + step / 2.0;
    // The control point lies where the tangents at both ends meet.
    double reach = 1.0 / std::cos(step / 2.0);
    Vec ctrl = on_ellipse(std::cos(middle) * reach, std::sin(middle) * reach);
    Vec end = i + 1 == pieces ? to : on_ellipse(std::cos(a0 + step), std::sin(a0 + step));
    sub.segments.push_back(Segment::quadratic(start, ctrl, end));
    start = end;
  }
}

}  // namespace

PathBuilder::PathBuilder(Style style) : style_(style) {}
PathBuilder::PathBuilder(PathBuilder&&) noexcept = default;
PathBuilder& PathBuilder::operator=(PathBuilder&&) noexcept = default;
PathBuilder::~PathBuilder() = default;

PathBuilder PathBuilder::fill() { return PathBuilder(Style::Fill); }

PathBuilder PathBuilder::stroke(Pixels line_width) {
  PathBuilder builder(Style::Stroke);
  builder.stroke_options_.line_width = line_width.value;
  return builder;
}

SubPath& PathBuilder::open_sub_path() {
  if (!open_) {
    sub_paths_.push_back(SubPath{to_vec(current_), {}, false});
    open_ = true;
  }
  return sub_paths_.back();
}

PathBuilder& PathBuilder::move_to(Point<Pixels> to) & {
  open_ = false;
  current_ = to;
  open_sub_path();
  return *this;
}

PathBuilder& PathBuilder::line_to(Point<Pixels> to) & {
  if (!open_) return move_to(to);
  sub_paths_.back().segments.push_back(Segment::line(to_vec(current_), to_vec(to)));
  current_ = to;
  return *this;
}

PathBuilder& PathBuilder::curve_to(Point<Pixels> to, Point<Pixels> ctrl) & {
  SubPath& sub = open_sub_path();
  sub.segments.push_back(Segment::quadratic(to_vec(current_), to_vec(ctrl), to_vec(to)));
  current_ = to;
  return *this;
}

PathBuilder& PathBuilder::cubic_bezier_to(Point<Pixels> to, Point<Pixels> ctrl_a, Point<Pixels> ctrl_b) & {
  SubPath& sub = open_sub_path();
  sub.segments.push_back(Segment::cubic(to_vec(current_), to_vec(ctrl_a), to_vec(ctrl_b), to_vec(to)));
  current_ = to;
  return *this;
}

PathBuilder& PathBuilder::arc_to(Point<Pixels> radii, float x_rotation, bool large_arc, bool sweep,
                                 Point<Pixels> to) & {
  SubPath& sub = open_sub_path();
  double tolerance = style_ == Style::Fill ? fill_options_.tolerance : stroke_options_.tolerance;
  append_arc(sub, to_vec(current_), to_vec(radii), x_rotation, large_arc, sweep, to_vec(to),
             tolerance * kArcToleranceShare);
  current_ = to;
  return *this;
}

PathBuilder& PathBuilder::close() & {
  if (!open_) return *this;
  SubPath& sub = sub_paths_.back();
  Vec current = to_vec(current_);
  if (!(current == sub.start)) sub.segments.push_back(Segment::line(current, sub.start));
  sub.closed = true;
  open_ = false;
  current_ = {px(static_cast<float>(sub.start.x)), px(static_cast<float>(sub.start.y))};
  return *this;
}

PathBuilder& PathBuilder::translate(Point<Pixels> offset) & {
  if (!transform_) transform_ = PathTransform{};
  transform_->m31 += offset.x.value;
  transform_->m32 += offset.y.value;
  return *this;
}

PathBuilder& PathBuilder::dash_array(std::span<const Pixels> lengths) & {
  dash_pattern_.assign(lengths.begin(), lengths.end());
  return *this;
}

util::Result<Path<Pixels>> PathBuilder::build() && {
  open_ = false;
  std::vector<SubPath> shape = std::move(sub_paths_);

  bool finite = true;
  auto map = [&](Vec& v) {
    if (transform_) {
      const PathTransform& t = *transform_;
      v = {t.m11 * v.x + t.m21 * v.y + t.m31, t.m12 * v.x + t.m22 * v.y + t.m32};
    }
    finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
  };
  for (SubPath& sub : shape) {
    map(sub.start);
    for (Segment& seg : sub.segments) {
      for (size_t i = 0; i < seg.point_count(); ++i) map(seg.p[i]);
    }
  }
  if (!finite) return util::fail("path has a non-finite coordinate");

  std::vector<path::Polyline> outline;
  path::Mesh mesh;
  if (style_ == Style::Fill) {
    if (!path::flatten(shape, fill_options_.tolerance, path::kMaxVertices, outline)) return util::fail(too_many_vertices());
    mesh = path::tessellate_even_odd_fill(outline);
  } else {
    std::vector<double> pattern(dash_pattern_.size());
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = dash_pattern_[i].value;
    if (path::is_usable_dash_pattern(pattern)) {
      std::vector<SubPath> dashes;
      // Each dash needs at least four vertices.
      if (!path::dash(shape, pattern, path::kMaxVertices / 4, dashes)) return util::fail(too_many_vertices());
      shape = std::move(dashes);
    }
    if (!path::flatten(shape, stroke_options_.tolerance, path::kMaxVertices, outline)) {
      return util::fail(too_many_vertices());
    }
    mesh = path::tessellate_stroke(outline, {stroke_options_.line_width, stroke_options_.miter_limit});
  }
  if (mesh.overflow) return util::fail(too_many_vertices());
  return build_path(mesh);
}

}  // namespace duve
