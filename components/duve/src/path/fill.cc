#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>

#include "path/tessellate.h"

namespace duve::path {
namespace {

// A non-horizontal edge of the outline, top (smaller y) first. While the
// sweep runs it remembers the mesh vertex it last produced, so that the
// trapezoids above and below a slab boundary share their corners.
struct Edge {
  Vec top;
  Vec bottom;
  double cached_y = std::numeric_limits<double>::quiet_NaN();
  uint16_t cached_vertex = 0;

  double x_at(double y) const {
    if (y <= top.y) return top.x;
    if (y >= bottom.y) return bottom.x;
    return top.x + (y - top.y) * (bottom.x - top.x) / (bottom.y - top.y);
  }
};

std::vector<Edge> collect_edges(const std::vector<Polyline>& rings) {
  std::vector<Edge> edges;
  for (const Polyline& ring : rings) {
    const std::vector<Vec>& pts = ring.points;
    size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
      Vec a = pts[i];
      Vec b = pts[(i + 1) % n];
      if (a.y == b.y) continue;
      edges.push_back(a.y < b.y ? Edge{a, b} : Edge{b, a});
    }
  }
  return edges;
}

// The y of every point where two edges cross inside both of them; together
// with the edges' end points these are the slab boundaries.
void add_crossings(const std::vector<Edge>& edges, const std::vector<uint32_t>& by_top, std::vector<double>& ys) {
  for (size_t i = 0; i < by_top.size(); ++i) {
    const Edge& a = edges[by_top[i]];
    double a_min_x = std::min(a.top.x, a.bottom.x), a_max_x = std::max(a.top.x, a.bottom.x);
    for (size_t j = i + 1; j < by_top.size(); ++j) {
      const Edge& b = edges[by_top[j]];
      if (b.top.y >= a.bottom.y) break;
      if (std::max(b.top.x, b.bottom.x) < a_min_x || std::min(b.top.x, b.bottom.x) > a_max_x) continue;
      Vec da = a.bottom - a.top;
      Vec db = b.bottom - b.top;
      double denom = da.cross(db);
      if (denom == 0.0) continue;
      Vec ab = b.top - a.top;
      double t = ab.cross(db) / denom;
      double u = ab.cross(da) / denom;
      if (t > 0.0 && t < 1.0 && u > 0.0 && u < 1.0) ys.push_back(a.top.y + t * da.y);
    }
  }
}

uint16_t vertex_on(Edge& edge, double y, Mesh& mesh) {
  if (edge.cached_y != y) {
    edge.cached_y = y;
    edge.cached_vertex = mesh.add_vertex({edge.x_at(y), y});
  }
  return edge.cached_vertex;
}

}  // namespace

Mesh tessellate_even_odd_fill(const std::vector<Polyline>& rings) {
  Mesh mesh;
  std::vector<Edge> edges = collect_edges(rings);
  if (edges.empty()) return mesh;

  std::vector<uint32_t> by_top(edges.size());
  std::iota(by_top.begin(), by_top.end(), 0u);
  std::sort(by_top.begin(), by_top.end(), [&](uint32_t a, uint32_t b) { return edges[a].top.y < edges[b].top.y; });

  std::vector<double> ys;
  ys.reserve(edges.size() * 2);
  for (const Edge& e : edges) ys.insert(ys.end(), {e.top.y, e.bottom.y});
  add_crossings(edges, by_top, ys);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  // Within a slab no two edges cross, so sorting the edges that span it by
  // their x in its middle orders them along the whole slab; even-odd then
  // pairs them into inside spans.
  std::vector<uint32_t> active;
  std::vector<std::pair<double, uint32_t>> sorted;
  size_t next_edge = 0;
  for (size_t s = 0; s + 1 < ys.size() && !mesh.overflow; ++s) {
    double y0 = ys[s];
    double y1 = ys[s + 1];
    while (next_edge < by_top.size() && edges[by_top[next_edge]].top.y <= y0) active.push_back(by_top[next_edge++]);
    std::erase_if(active, [&](uint32_t e) { return edges[e].bottom.y <= y0; });

    double mid = (y0 + y1) / 2.0;
    sorted.clear();
    for (uint32_t e : active) sorted.push_back({edges[e].x_at(mid), e});
    std::sort(sorted.begin(), sorted.end());

    for (size_t k = 0; k + 1 < sorted.size(); k += 2) {
      Edge& left = edges[sorted[k].second];
      Edge& right = edges[sorted[k + 1].second];
      uint16_t top_left = vertex_on(left, y0, mesh);
      uint16_t top_right = vertex_on(right, y0, mesh);
      uint16_t bottom_right = vertex_on(right, y1, mesh);
      uint16_t bottom_left = vertex_on(left, y1, mesh);
      mesh.add_triangle(top_left, top_right, bottom_right);
      mesh.add_triangle(top_left, bottom_right, bottom_left);
    }
  }
  return mesh;
}

}  // namespace duve::path
