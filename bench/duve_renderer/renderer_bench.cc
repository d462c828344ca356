// Frame time of the OpenGL renderer on the software rasteriser (llvmpipe, on
// a surfaceless EGL context): a dense 1440 x 900 window of 10,000 quads,
// 20,000 glyph sprites and 200 paths at scale factors 1 and 2. `Prepare` is the CPU half
// (walking the batches into the instance buffer); `Frame` is a whole frame,
// prepared, submitted and finished by the GPU; `Clear` is an empty frame of
// the same size, the floor any frame pays.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "duve/scene.h"
#include "platform/linux/egl_offscreen.h"
#include "platform/linux/renderer_frame.h"

namespace {

using namespace duve;
using namespace duve::linux_platform;

constexpr float kWidth = 1440;
constexpr float kHeight = 900;

Bounds<ScaledPixels> rect(float x, float y, float w, float h) {
  return {{scaled_px(x), scaled_px(y)}, {scaled_px(w), scaled_px(h)}};
}

struct Fixture {
  std::unique_ptr<EglOffscreenRenderer> offscreen;
  Scene scene;
  Scene empty;
};

// A dense window: 10,000 small rounded, bordered quads tiling it (a grid of
// cells, about one screen of fill), 20,000 glyphs in lines of text over them
// (about two screens), and 200 icons drawn as paths of curved triangles.
std::unique_ptr<Fixture> make_fixture(float scale) {
  auto fixture = std::make_unique<Fixture>();
  auto offscreen = EglOffscreenRenderer::create(
      {device_px(static_cast<int32_t>(kWidth * scale)), device_px(static_cast<int32_t>(kHeight * scale))});
  if (!offscreen) return nullptr;
  fixture->offscreen = std::move(*offscreen);

  // 96 glyph bitmaps, as a text system would rasterise them.
  const int32_t glyph_w = static_cast<int32_t>(7 * scale), glyph_h = static_cast<int32_t>(14 * scale);
  std::vector<AtlasTile> glyphs;
  for (uint32_t g = 0; g < 96; ++g) {
    GlyphRenderParams params;
    params.glyph_id = GlyphId{g};
    params.font_size = 13;
    params.scale_factor = scale;
    std::vector<uint8_t> coverage(static_cast<size_t>(glyph_w * glyph_h));
    for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = static_cast<uint8_t>((i * 37 + g * 11) % 256);
    auto tile = fixture->offscreen->atlas().get_or_insert_with(params, [&] {
      return AtlasBuilder::Result(AtlasBitmap::owned({device_px(glyph_w), device_px(glyph_h)}, std::move(coverage)));
    });
    glyphs.push_back(**tile);
  }

  const ContentMask<ScaledPixels> mask{rect(0, 0, kWidth * scale, kHeight * scale)};
  uint32_t seed = 7;
  auto next = [&] { return (seed = seed * 1664525 + 1013904223) >> 8; };
  Scene& scene = fixture->scene;

  // 125 x 80 cells.
  const float cell_w = kWidth / 125, cell_h = kHeight / 80;
  for (int i = 0; i < 10000; ++i) {
    Quad q;
    q.bounds =
        rect((i % 125) * cell_w * scale, (i / 125) * cell_h * scale, (cell_w - 1.5f) * scale, (cell_h - 1.5f) * scale);
    q.content_mask = mask;
    q.background = solid_background(Hsla{0.6f, 0.2f, 0.2f + (next() % 50) / 100.0f, 1.0f});
    q.corner_radii = Corners<ScaledPixels>::all(scaled_px(2 * scale));
    q.border_widths = Edges<ScaledPixels>::all(scaled_px(1 * scale));
    q.border_color = Hsla{0.6f, 0.3f, 0.5f, 1.0f};
    scene.insert_primitive(q);
  }

  // Lines of 200 glyphs, 50 lines a screen; the second screen's lines sit
  // between the first's.
  for (int i = 0; i < 20000; ++i) {
    const int line = i / 200;
    MonochromeSprite sprite;
    sprite.bounds = rect((i % 200) * 7.2f * scale, ((line % 50) * 18 + (line / 50) * 9) * scale,
                         static_cast<float>(glyph_w), static_cast<float>(glyph_h));
    sprite.content_mask = mask;
    sprite.color = Hsla{0.0f, 0.0f, 0.9f, 1.0f};
    sprite.tile = glyphs[next() % glyphs.size()];
    scene.insert_primitive(sprite);
  }

  // 20 x 10 icons of six curved triangles each.
  for (int i = 0; i < 200; ++i) {
    const float x = (i % 20) * 72.0f + 30, y = (i / 20) * 90.0f + 40;
    Path<Pixels> path = Path<Pixels>::at({px(x), px(y)});
    for (int t = 0; t < 6; ++t) {
      const float ox = x + t * 1.5f;
      path.push_triangle({Point<Pixels>{px(ox), px(y)}, {px(ox + 6), px(y)}, {px(ox + 3), px(y + 12)}},
                         {Point<float>{0, 0}, {0.5f, 0}, {1, 1}});
    }
    scene.insert_primitive(std::move(path).for_scene({{{px(0), px(0)}, {px(kWidth), px(kHeight)}}},
                                                     solid_background(Hsla{0.1f, 0.8f, 0.5f, 1.0f}), scale));
  }
  fixture->scene.finish();
  fixture->empty.finish();
  return fixture;
}

Fixture* fixture_for(float scale) {
  static std::unique_ptr<Fixture> fixtures[2];
  auto& slot = fixtures[scale > 1 ? 1 : 0];
  if (!slot) slot = make_fixture(scale);
  return slot.get();
}

void finish(EglOffscreenRenderer& offscreen) { offscreen.context().gl().Finish(); }

void BM_Prepare(benchmark::State& state) {
  Fixture* f = fixture_for(static_cast<float>(state.range(0)));
  if (f == nullptr) return state.SkipWithError("no surfaceless EGL context");
  InstanceBufferPool pool(size_t{8} << 20);
  InstanceBuffer buffer = pool.acquire();
  FramePlan plan;
  for (auto _ : state) {
    bool fits = prepare_frame(f->scene, {buffer.bytes.get(), buffer.size}, true, plan);
    benchmark::DoNotOptimize(fits);
  }
}

void BM_Frame(benchmark::State& state) {
  Fixture* f = fixture_for(static_cast<float>(state.range(0)));
  if (f == nullptr) return state.SkipWithError("no surfaceless EGL context");
  f->offscreen->renderer().draw(f->scene);  // grows the buffer and warms the shaders
  finish(*f->offscreen);
  for (auto _ : state) {
    f->offscreen->renderer().draw(f->scene);
    finish(*f->offscreen);
  }
}

void BM_Clear(benchmark::State& state) {
  Fixture* f = fixture_for(static_cast<float>(state.range(0)));
  if (f == nullptr) return state.SkipWithError("no surfaceless EGL context");
  for (auto _ : state) {
    f->offscreen->renderer().draw(f->empty);
    finish(*f->offscreen);
  }
}

BENCHMARK(BM_Prepare)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Clear)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
