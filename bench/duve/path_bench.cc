// Vector shapes are tessellated while painting, so a thousand of them must
// fit comfortably in a frame: rounded rectangles filled and stroked, dashed
// rounded rectangles and dashed rings. Anchor: filling 1,000 plain
// triangles, the fixed cost of building any path.

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

#include "duve/path_builder.h"
#include "ratio.h"

namespace {

using namespace duve;

constexpr int kPaths = 1000;

Point<Pixels> pt(float x, float y) { return {px(x), px(y)}; }

PathBuilder rounded_rect(PathBuilder builder, float x, float y, float w, float h, float r) {
  Point<Pixels> radii = pt(r, r);
  builder.move_to(pt(x + r, y))
      .line_to(pt(x + w - r, y))
      .arc_to(radii, 0, false, true, pt(x + w, y + r))
      .line_to(pt(x + w, y + h - r))
      .arc_to(radii, 0, false, true, pt(x + w - r, y + h))
      .line_to(pt(x + r, y + h))
      .arc_to(radii, 0, false, true, pt(x, y + h - r))
      .line_to(pt(x, y + r))
      .arc_to(radii, 0, false, true, pt(x + r, y))
      .close();
  return builder;
}

util::Result<Path<Pixels>> shape(int i, std::span<const Pixels> dashes) {
  float x = static_cast<float>(i % 40) * 24, y = static_cast<float>(i / 40) * 24;
  switch (i % 4) {
    case 0: return rounded_rect(PathBuilder::fill(), x, y, 120, 32, 6).build();
    case 1: return rounded_rect(PathBuilder::stroke(px(1.5f)), x, y, 120, 32, 6).build();
    case 2: return rounded_rect(PathBuilder::stroke(px(1)), x, y, 200, 48, 8).dash_array(dashes).build();
    default:
      return PathBuilder::stroke(px(2))
          .move_to(pt(x + 40, y + 20))
          .arc_to(pt(20, 20), 0, false, true, pt(x, y + 20))
          .arc_to(pt(20, 20), 0, false, true, pt(x + 40, y + 20))
          .dash_array(dashes)
          .build();
  }
}

void BM_TessellateRoundedAndDashed(benchmark::State& state) {
  const std::vector<Pixels> dashes = {px(4), px(3)};
  size_t vertices = 0;
  for (auto _ : state) {
    vertices = 0;
    for (int i = 0; i < kPaths; ++i) vertices += shape(i, dashes)->vertices.size();
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["vertices_per_path"] = static_cast<double>(vertices) / kPaths;
  state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_TessellateRoundedAndDashed)->Unit(benchmark::kMillisecond);

void BM_TessellateTriangles(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kPaths; ++i) {
      float x = static_cast<float>(i % 40) * 24;
      auto path = PathBuilder::fill().move_to(pt(x, 0)).line_to(pt(x + 10, 0)).line_to(pt(x, 10)).build();
      benchmark::DoNotOptimize(path);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_TessellateTriangles)->Unit(benchmark::kMillisecond);

QZ_BENCH_RATIO(BM_TessellateRoundedAndDashed, BM_TessellateTriangles, 40.0);

}  // namespace
