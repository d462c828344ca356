// A frame's scene must be cheap to build and walk: 100,000 mixed primitives
// (a dense UI's worth of quads, shadows, glyph and image sprites, underlines
// and paths) are inserted, finished and batched, within a few times the cost
// of merely copying them twice.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "duve/scene.h"
#include "ratio.h"

namespace {

using namespace duve;

constexpr int kPrimitives = 100'000;

Bounds<ScaledPixels> rect(float x, float y, float w, float h) {
  return {{scaled_px(x), scaled_px(y)}, {scaled_px(w), scaled_px(h)}};
}

// Rows of "list items": a background quad, sometimes a shadow, a run of
// glyphs, an icon, now and then an underline or a path, wrapping over a
// 4K-sized window so that later rows overlap earlier ones.
std::vector<Primitive> make_primitives() {
  std::vector<Primitive> out;
  out.reserve(kPrimitives);
  ContentMask<ScaledPixels> mask{rect(0, 0, 3840, 2160)};
  uint32_t seed = 1;
  auto next = [&] { return (seed = seed * 1664525 + 1013904223) >> 8; };
  int row = 0;
  while (out.size() < kPrimitives) {
    float y = static_cast<float>((row * 28) % 2160);
    float x = static_cast<float>((row / 77) * 480 % 3840);
    ++row;
    if (next() % 4 == 0) {
      Shadow s;
      s.bounds = rect(x, y, 460, 26);
      s.content_mask = mask;
      out.emplace_back(s);
    }
    Quad q;
    q.bounds = rect(x, y, 460, 26);
    q.content_mask = mask;
    q.background = solid_background(hsla(0.6f, 0.2f, 0.2f, 1.0f));
    out.emplace_back(q);
    int glyphs = 20 + static_cast<int>(next() % 20);
    for (int g = 0; g < glyphs && out.size() < kPrimitives; ++g) {
      MonochromeSprite glyph;
      glyph.bounds = rect(x + 24 + static_cast<float>(g) * 9, y + 6, 8, 14);
      glyph.content_mask = mask;
      // Glyphs mostly come from the first atlas texture, now and then from a
      // second one, whose tiles were allocated later.
      uint32_t texture = next() % 16 == 0 ? 1u : 0u;
      glyph.tile.texture_id = {texture, AtlasTextureKind::Monochrome};
      glyph.tile.tile_id = texture * 1000 + next() % 500;
      out.emplace_back(glyph);
    }
    PolychromeSprite icon;
    icon.bounds = rect(x + 4, y + 5, 16, 16);
    icon.content_mask = mask;
    icon.tile.texture_id = {0, AtlasTextureKind::Polychrome};
    out.emplace_back(icon);
    if (next() % 8 == 0) {
      Underline u;
      u.bounds = rect(x + 24, y + 22, 120, 1);
      u.content_mask = mask;
      out.emplace_back(u);
    }
    if (next() % 16 == 0) {
      Path<ScaledPixels> path;
      path.bounds = rect(x + 440, y + 4, 16, 16);
      path.content_mask = mask;
      path.vertices.resize(12);
      out.emplace_back(std::move(path));
    }
  }
  out.resize(kPrimitives);
  return out;
}

const std::vector<Primitive>& primitives() {
  static const std::vector<Primitive> all = make_primitives();
  return all;
}

void BM_SceneBuildFinishBatch(benchmark::State& state) {
  const auto& input = primitives();
  Scene scene;
  size_t batches = 0;
  for (auto _ : state) {
    scene.clear();
    for (const Primitive& p : input) scene.insert_primitive(p);
    scene.finish();
    BatchIterator it = scene.batches();
    batches = 0;
    while (auto batch = it.next()) ++batches;
    benchmark::DoNotOptimize(batches);
  }
  state.counters["batches"] = static_cast<double>(batches);
  state.SetItemsProcessed(state.iterations() * kPrimitives);
}
BENCHMARK(BM_SceneBuildFinishBatch)->Unit(benchmark::kMillisecond);

void BM_SceneBatchOnly(benchmark::State& state) {
  Scene scene;
  for (const Primitive& p : primitives()) scene.insert_primitive(p);
  scene.finish();
  for (auto _ : state) {
    BatchIterator it = scene.batches();
    size_t batches = 0;
    while (auto batch = it.next()) ++batches;
    benchmark::DoNotOptimize(batches);
  }
  state.SetItemsProcessed(state.iterations() * kPrimitives);
}
BENCHMARK(BM_SceneBatchOnly)->Unit(benchmark::kMillisecond);

// Anchor: copying the same primitives into a vector, twice (the scene keeps a
// list per kind and a record of paint operations).
void BM_CopyPrimitivesTwice(benchmark::State& state) {
  const auto& input = primitives();
  std::vector<Primitive> lists, operations;
  lists.reserve(input.size());
  operations.reserve(input.size());
  for (auto _ : state) {
    lists.clear();
    operations.clear();
    for (const Primitive& p : input) {
      lists.push_back(p);
      operations.push_back(p);
    }
    benchmark::DoNotOptimize(lists.data());
    benchmark::DoNotOptimize(operations.data());
  }
  state.SetItemsProcessed(state.iterations() * kPrimitives);
}
BENCHMARK(BM_CopyPrimitivesTwice)->Unit(benchmark::kMillisecond);

QZ_BENCH_RATIO(BM_SceneBuildFinishBatch, BM_CopyPrimitivesTwice, 6.0);

}  // namespace
