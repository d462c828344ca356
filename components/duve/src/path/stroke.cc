#include <algorithm>
#include <cmath>

#include "path/tessellate.h"

namespace duve::path {
namespace {

// Points closer than this are one point: a zero-length piece has no direction.
constexpr double kSamePoint = 1e-9;

struct Piece {
  Vec dir;     // unit direction
  Vec normal;  // unit, to the left of `dir` in y-up terms
  double length = 0.0;
  // Corners on the normal side (`pos`) and the opposite side (`neg`).
  Vec start_pos, start_neg, end_pos, end_neg;
};

std::vector<Vec> distinct_points(const Polyline& line) {
  std::vector<Vec> pts;
  for (Vec p : line.points) {
    if (pts.empty() || (p - pts.back()).length() > kSamePoint) pts.push_back(p);
  }
  if (line.closed && pts.size() > 1 && (pts.front() - pts.back()).length() <= kSamePoint) pts.pop_back();
  return pts;
}

void add_triangle(Mesh& mesh, Vec a, Vec b, Vec c) {
  uint16_t ia = mesh.add_vertex(a), ib = mesh.add_vertex(b), ic = mesh.add_vertex(c);
  mesh.add_triangle(ia, ib, ic);
}

void stroke_line(const Polyline& line, const StrokeStyle& style, Mesh& mesh) {
  std::vector<Vec> pts = distinct_points(line);
  size_t n = pts.size();
  if (n < 2) return;
  double hw = style.line_width / 2.0;
  bool closed = line.closed;
  size_t count = closed ? n : n - 1;

  std::vector<Piece> pieces(count);
  for (size_t i = 0; i < count; ++i) {
    Vec a = pts[i], b = pts[(i + 1) % n];
    Piece& piece = pieces[i];
    piece.length = (b - a).length();
    piece.dir = (b - a) * (1.0 / piece.length);
    piece.normal = {-piece.dir.y, piece.dir.x};
    piece.start_pos = a + piece.normal * hw;
    piece.start_neg = a - piece.normal * hw;
    piece.end_pos = b + piece.normal * hw;
    piece.end_neg = b - piece.normal * hw;
  }

  // Joins at every inner vertex, and at every vertex of a closed line.
  size_t first_joint = closed ? 0 : 1;
  size_t end_joint = closed ? n : n - 1;
  for (size_t j = first_joint; j < end_joint; ++j) {
    Piece& in = pieces[(j + count - 1) % count];
    Piece& out = pieces[j % count];
    double cross = in.dir.cross(out.dir);
    double dot = in.dir.dot(out.dir);
    if (std::fabs(cross) < 1e-12 && dot > 0.0) continue;  // straight on

    Vec p = pts[j];
    // The side the line turns towards is the inner side.
    bool inner_pos = cross > 0.0;
    Vec bisector = in.normal + out.normal;
    double bisector_length = bisector.length();
    double cos_half = bisector_length / 2.0;  // cosine of half the turn
    Vec& in_inner = inner_pos ? in.end_pos : in.end_neg;
    Vec& out_inner = inner_pos ? out.start_pos : out.start_neg;
    Vec in_outer = inner_pos ? in.end_neg : in.end_pos;
    Vec out_outer = inner_pos ? out.start_neg : out.start_pos;
    double side = inner_pos ? 1.0 : -1.0;

    // Both pieces end at the intersection of their inner edges when it lies
    // within the first half of each; otherwise they simply overlap there.
    Vec bevel_apex = p;
    double tan_half = 1.0 + dot > 1e-12 ? std::fabs(cross) / (1.0 + dot) : INFINITY;
    if (cos_half > 1e-9 && hw * tan_half <= 0.5 * std::min(in.length, out.length)) {
      Vec meet = p + bisector * (side * hw / (bisector_length * cos_half));
      in_inner = meet;
      out_inner = meet;
      bevel_apex = meet;
    }
    add_triangle(mesh, bevel_apex, in_outer, out_outer);
    if (cos_half > 1e-9 && 1.0 / cos_half <= style.miter_limit) {
      Vec tip = p - bisector * (side * hw / (bisector_length * cos_half));
      add_triangle(mesh, in_outer, tip, out_outer);
    }
  }

  for (const Piece& piece : pieces) {
    uint16_t sp = mesh.add_vertex(piece.start_pos), sn = mesh.add_vertex(piece.start_neg);
    uint16_t en = mesh.add_vertex(piece.end_neg), ep = mesh.add_vertex(piece.end_pos);
    mesh.add_triangle(sp, sn, en);
    mesh.add_triangle(sp, en, ep);
  }
}

}  // namespace

Mesh tessellate_stroke(const std::vector<Polyline>& lines, const StrokeStyle& style) {
  Mesh mesh;
  if (!(style.line_width > 0.0)) return mesh;
  for (const Polyline& line : lines) {
    stroke_line(line, style, mesh);
    if (mesh.overflow) break;
  }
  return mesh;
}

}  // namespace duve::path
