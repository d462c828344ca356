// The same probes on every kind of context the renderer supports: desktop
// OpenGL 3.3 core, OpenGL ES 3.0, OpenGL ES without clip distances (content
// masks discard fragments instead), and a context without multisampling
// (paths rasterise straight into the paths texture).

#include <gtest/gtest.h>

#include "gl_test_support.h"
#include "platform/linux/gl_framebuffer.h"

namespace duve::linux_platform::testing {
namespace {

struct FlavorCase {
  const char* name;
  GlFlavor flavor;
  bool clip_distances;
  bool multisampling = true;
};

void PrintTo(const FlavorCase& c, std::ostream* out) { *out << c.name; }

class Flavors : public ::testing::TestWithParam<FlavorCase> {
 protected:
  static constexpr int32_t kSize = 96;

  void SetUp() override {
    auto context = EglContext::create_surfaceless(GetParam().flavor);
    ASSERT_TRUE(context.has_value()) << context.error().to_string();
    context_ = std::move(*context);
    GlCapabilities caps = context_->capabilities();
    if (!GetParam().clip_distances) caps.clip_distances = false;
    if (!GetParam().multisampling) caps.max_samples = 0;
    auto renderer = GlRenderer::create(context_->gl(), caps, std::make_shared<InstanceBufferPool>());
    ASSERT_TRUE(renderer.has_value()) << renderer.error().to_string();
    renderer_ = std::move(*renderer);
    auto target = GlFramebuffer::create(context_->gl(), {device_px(kSize), device_px(kSize)});
    ASSERT_TRUE(target.has_value());
    target_ = std::move(*target);
    renderer_->set_target_framebuffer(target_->framebuffer());
    renderer_->update_drawable_size(target_->size());
    renderer_->set_opaque(false);
    EXPECT_EQ(renderer_->has_multisampled_paths(), GetParam().multisampling);
  }

  void TearDown() override {
    target_.reset();
    renderer_.reset();
    context_.reset();
  }

  RgbaImage render(Scene& scene) {
    scene.finish();
    EXPECT_TRUE(renderer_->draw(scene));
    return target_->read_rgba();
  }

  std::unique_ptr<EglContext> context_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<GlFramebuffer> target_;
};

TEST_P(Flavors, ContentMasksClipEveryKindOfPrimitive) {
  const ContentMask<ScaledPixels> mask{rect(20, 20, 40, 40)};
  Scene scene;
  Quad q = quad(rect(0, 0, 96, 30), solid_background(rgb(0xff0000)));
  q.content_mask = mask;
  scene.insert_primitive(q);
  Shadow s;
  s.bounds = rect(0, 35, 96, 5);
  s.content_mask = mask;
  s.color = rgb(0x00ff00);
  scene.insert_primitive(s);
  Underline u;
  u.bounds = rect(0, 45, 96, 5);
  u.content_mask = mask;
  u.color = rgb(0x0000ff);
  u.thickness = scaled_px(5);
  scene.insert_primitive(u);
  Path<Pixels> path = Path<Pixels>::at({px(0), px(52)});
  path.push_triangle({Point<Pixels>{px(0), px(52)}, {px(96), px(52)}, {px(0), px(96)}},
                     {Point<float>{0, 1}, {0, 1}, {0, 1}});
  scene.insert_primitive(
      std::move(path).for_scene({{{px(20), px(20)}, {px(40), px(40)}}}, solid_background(rgb(0xffffff)), 1.0f));
  RgbaImage frame = render(scene);
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      if (x >= 20 && x < 60 && y >= 20 && y < 60) continue;
      ASSERT_EQ(frame.pixel(x, y)[3], 0) << x << "," << y;
    }
  }
  EXPECT_TRUE(pixel_near(frame, 20, 20, {1, 0, 0, 1}, 0.5f));
  EXPECT_TRUE(pixel_near(frame, 59, 37, {0, 1, 0, 1}, 0.5f));
  EXPECT_TRUE(pixel_near(frame, 40, 47, {0, 0, 1, 1}, 0.5f));
  EXPECT_TRUE(pixel_near(frame, 21, 58, {1, 1, 1, 1}, 0.5f));
}

TEST_P(Flavors, RoundedBordersAndSpritesMatchTheFormula) {
  // No pixel centre lies exactly on an edge, where rasterisers may differ.
  Quad q = quad(rect(4.25f, 4.75f, 60, 40), solid_background(rgb(0x204080)));
  q.corner_radii = Corners<ScaledPixels>::all(scaled_px(12));
  Scene scene;
  scene.insert_primitive(q);
  std::vector<uint8_t> bgra;
  for (int i = 0; i < 4; ++i) bgra.insert(bgra.end(), {255, 128, 0, 255});  // orange-ish blue-first
  auto tile = renderer_->atlas()->get_or_insert_with(RenderImageParams{ImageId{7}, 0}, [&] {
    return AtlasBuilder::Result(AtlasBitmap::borrowed({device_px(2), device_px(2)}, bgra));
  });
  ASSERT_TRUE(tile && *tile);
  PolychromeSprite sprite;
  sprite.bounds = rect(70, 70, 2, 2);
  sprite.content_mask = whole();
  sprite.tile = **tile;
  scene.insert_primitive(sprite);
  RgbaImage frame = render(scene);
  for (int32_t y = 4; y < 46; ++y) {
    for (int32_t x = 4; x < 66; ++x) {
      if (!q.bounds.contains({scaled_px(x + 0.5f), scaled_px(y + 0.5f)})) continue;
      ASSERT_TRUE(pixel_near(frame, x, y, reference::quad_color(x + 0.5f, y + 0.5f, q), 2.5f)) << x << "," << y;
    }
  }
  EXPECT_TRUE(pixel_near(frame, 70, 70, {0, 128 / 255.0f, 1, 1}, 1.0f));
}

INSTANTIATE_TEST_SUITE_P(Contexts, Flavors,
                         ::testing::Values(FlavorCase{"core33", GlFlavor::Core33, true},
                                           FlavorCase{"es30", GlFlavor::Es30, true},
                                           FlavorCase{"es30_without_clip_distances", GlFlavor::Es30, false},
                                           FlavorCase{"core33_without_multisampling", GlFlavor::Core33, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duve::linux_platform::testing
