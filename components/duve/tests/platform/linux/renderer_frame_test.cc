#include "platform/linux/renderer_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/linux/gpu_formats.h"

namespace duve::linux_platform {
namespace {

Bounds<ScaledPixels> rect(float x, float y, float w, float h) {
  return {{scaled_px(x), scaled_px(y)}, {scaled_px(w), scaled_px(h)}};
}

const ContentMask<ScaledPixels> kMask{rect(0, 0, 1000, 1000)};

Quad quad(float x) {
  Quad q;
  q.bounds = rect(x, 0, 10, 10);
  q.content_mask = kMask;
  q.background = solid_background(Hsla{0.5f, 0.5f, 0.5f, 1.0f});
  return q;
}

// A triangle path in a layer, so that several paths can share one order.
Path<ScaledPixels> triangle(float x, Bounds<ScaledPixels> mask = kMask.bounds) {
  Path<Pixels> path = Path<Pixels>::at({px(x), px(0)});
  path.push_triangle({Point<Pixels>{px(x), px(0)}, {px(x + 10), px(0)}, {px(x), px(10)}},
                     {Point<float>{0, 1}, {0, 1}, {0, 1}});
  ContentMask<Pixels> m{mask.map([](ScaledPixels v) { return px(v.value); })};
  return std::move(path).for_scene(m, solid_background(Hsla{0, 1, 0.5f, 1}), 1.0f);
}

struct Frame {
  std::vector<std::byte> buffer;
  FramePlan plan;
  bool fits = false;
};

Frame prepare(Scene& scene, size_t buffer_size = 1 << 20, bool paths_texture = true) {
  scene.finish();
  Frame frame;
  frame.buffer.resize(buffer_size);
  frame.fits = prepare_frame(scene, frame.buffer, paths_texture, frame.plan);
  return frame;
}

TEST(PrepareFrame, BatchesStartOnAlignedOffsetsAndHoldTheScenesBytes) {
  Scene scene;
  scene.insert_primitive(quad(0));
  scene.insert_primitive(quad(20));
  Shadow shadow;
  shadow.bounds = rect(0, 0, 30, 10);  // overlaps both quads: drawn after them
  shadow.content_mask = kMask;
  scene.insert_primitive(shadow);
  Frame frame = prepare(scene);
  ASSERT_TRUE(frame.fits);
  ASSERT_EQ(frame.plan.calls.size(), 2u);
  EXPECT_EQ(frame.plan.calls[0].pipeline, PipelineKind::Quads);
  EXPECT_EQ(frame.plan.calls[0].offset, 0u);
  EXPECT_EQ(frame.plan.calls[0].count, 2u);
  EXPECT_EQ(frame.plan.calls[1].pipeline, PipelineKind::Shadows);
  EXPECT_EQ(frame.plan.calls[1].offset, 512u);  // 320 bytes of quads, aligned up
  EXPECT_EQ(frame.plan.bytes_used, 512u + sizeof(Shadow));
  const auto& quads = scene.primitives<Quad>();
  EXPECT_EQ(std::memcmp(frame.buffer.data(), quads.data(), 2 * sizeof(Quad)), 0);
}

TEST(PrepareFrame, DataThatDoesNotFitFailsTheFrame) {
  Scene scene;
  for (int i = 0; i < 10; ++i) scene.insert_primitive(quad(i * 20.0f));
  EXPECT_TRUE(prepare(scene, 10 * sizeof(Quad)).fits);
  Scene again;
  for (int i = 0; i < 10; ++i) again.insert_primitive(quad(i * 20.0f));
  EXPECT_FALSE(prepare(again, 10 * sizeof(Quad) - 1).fits);
}

TEST(PrepareFrame, PathsOfOneOrderGetOneSpriteEachWithClippedBounds) {
  Scene scene;
  scene.push_layer(rect(0, 0, 100, 100));
  scene.insert_primitive(triangle(0, rect(0, 0, 5, 100)));
  scene.insert_primitive(triangle(50));
  scene.pop_layer();
  Frame frame = prepare(scene);
  ASSERT_TRUE(frame.fits);
  ASSERT_EQ(frame.plan.calls.size(), 2u);
  const DrawCall& raster = frame.plan.calls[0];
  EXPECT_EQ(raster.pipeline, PipelineKind::PathsRasterization);
  EXPECT_EQ(raster.count, 6u);
  const auto* vertex = reinterpret_cast<const PathRasterizationVertex*>(frame.buffer.data() + raster.offset);
  EXPECT_EQ(vertex[0].bounds, rect(0, 0, 5, 10));
  EXPECT_EQ(vertex[1].xy_position, (Point<ScaledPixels>{scaled_px(10), scaled_px(0)}));
  EXPECT_EQ(vertex[3].bounds, rect(50, 0, 10, 10));
  EXPECT_EQ(raster.region, (Bounds<DevicePixels>{{device_px(0), device_px(0)}, {device_px(60), device_px(10)}}));

  const DrawCall& sprites = frame.plan.calls[1];
  EXPECT_EQ(sprites.pipeline, PipelineKind::PathSprites);
  EXPECT_EQ(sprites.offset % kInstanceAlignment, 0u);
  ASSERT_EQ(sprites.count, 2u);
  const auto* sprite = reinterpret_cast<const PathSprite*>(frame.buffer.data() + sprites.offset);
  EXPECT_EQ(sprite[0].bounds, rect(0, 0, 5, 10));
  EXPECT_EQ(sprite[1].bounds, rect(50, 0, 10, 10));
}

TEST(PrepareFrame, PathsOfMixedOrdersShareOneSpriteOverTheirUnion) {
  Scene scene;
  scene.insert_primitive(triangle(0));
  scene.insert_primitive(triangle(5));  // overlaps: a later order
  Frame frame = prepare(scene);
  ASSERT_TRUE(frame.fits);
  ASSERT_EQ(frame.plan.calls.size(), 2u);
  ASSERT_EQ(frame.plan.calls[1].count, 1u);
  const auto* sprite = reinterpret_cast<const PathSprite*>(frame.buffer.data() + frame.plan.calls[1].offset);
  EXPECT_EQ(sprite->bounds, rect(0, 0, 15, 10));
}

TEST(PrepareFrame, ThePathRegionCoversFractionalBoundsWithWholePixels) {
  Scene scene;
  scene.insert_primitive(triangle(0.5f, rect(2.25f, 0, 100, 7.5f)));
  Frame frame = prepare(scene);
  ASSERT_TRUE(frame.fits);
  EXPECT_EQ(frame.plan.calls[0].region,
            (Bounds<DevicePixels>{{device_px(2), device_px(0)}, {device_px(9), device_px(8)}}));
}

TEST(PrepareFrame, PathsAreSkippedWithoutAPathsTextureAndTheRestIsDrawn) {
  Scene scene;
  scene.insert_primitive(quad(100));
  scene.insert_primitive(triangle(0));
  Frame frame = prepare(scene, 1 << 20, /*paths_texture=*/false);
  ASSERT_TRUE(frame.fits);
  ASSERT_EQ(frame.plan.calls.size(), 1u);
  EXPECT_EQ(frame.plan.calls[0].pipeline, PipelineKind::Quads);
}

TEST(PrepareFrame, SpriteBatchesCarryTheirTexture) {
  Scene scene;
  MonochromeSprite sprite;
  sprite.bounds = rect(0, 0, 4, 4);
  sprite.content_mask = kMask;
  sprite.tile.texture_id = {3, AtlasTextureKind::Monochrome};
  scene.insert_primitive(sprite);
  PolychromeSprite image;
  image.bounds = rect(10, 0, 4, 4);
  image.content_mask = kMask;
  image.tile.texture_id = {1, AtlasTextureKind::Polychrome};
  scene.insert_primitive(image);
  Frame frame = prepare(scene);
  ASSERT_EQ(frame.plan.calls.size(), 2u);
  EXPECT_EQ(frame.plan.calls[0].texture, (AtlasTextureId{3, AtlasTextureKind::Monochrome}));
  EXPECT_EQ(frame.plan.calls[1].texture, (AtlasTextureId{1, AtlasTextureKind::Polychrome}));
}

TEST(PrepareFrame, SurfacesWithoutAConsistentFrameAreSkipped) {
  Scene scene;
  auto good = std::make_shared<YCbCrImage>(YCbCrImage{2, 2, std::vector<uint8_t>(4), std::vector<uint8_t>(2)});
  auto bad = std::make_shared<YCbCrImage>(YCbCrImage{2, 2, std::vector<uint8_t>(3), std::vector<uint8_t>(2)});
  scene.insert_primitive(Surface{rect(0, 0, 10, 10), kMask, good});
  scene.insert_primitive(Surface{rect(20, 0, 10, 10), kMask, bad});
  Frame frame = prepare(scene);
  ASSERT_TRUE(frame.fits);
  ASSERT_EQ(frame.plan.calls.size(), 1u);
  EXPECT_EQ(frame.plan.calls[0].surface, good.get());
  const auto* record = reinterpret_cast<const SurfaceBounds*>(frame.buffer.data() + frame.plan.calls[0].offset);
  EXPECT_EQ(record->bounds, rect(0, 0, 10, 10));
}

TEST(PrepareFrame, TheOverflowMessageCountsEveryList) {
  Scene scene;
  scene.insert_primitive(quad(0));
  scene.insert_primitive(triangle(50));
  scene.finish();
  EXPECT_EQ(scene_too_large_message(scene),
            "scene too large: 1 paths, 0 shadows, 1 quads, 0 holes, 0 underlines, 0 mono, 0 poly, 0 surfaces");
}

}  // namespace
}  // namespace duve::linux_platform
