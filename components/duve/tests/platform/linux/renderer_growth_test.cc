#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_test_support.h"
#include "util/log.h"

namespace duve::linux_platform::testing {
namespace {

struct CaptureSink : util::log::LineSink {
  explicit CaptureSink(std::vector<std::string>* lines) : lines(lines) {}
  void write_line(std::string_view line) override { lines->emplace_back(line); }
  std::vector<std::string>* lines;
};

class GrowthTest : public RendererTest {
 protected:
  void SetUp() override { util::log::QzLogger::instance().set_sink(std::make_unique<CaptureSink>(&lines_)); }
  void TearDown() override { util::log::QzLogger::instance().set_sink(nullptr); }

  size_t count_lines(std::string_view text) const {
    size_t n = 0;
    for (const auto& line : lines_) n += line.find(text) != std::string::npos;
    return n;
  }

  // `count` quads of one pixel in a layer, the last one red at (5, 5).
  static void fill(Scene& scene, size_t count) {
    scene.push_layer(rect(0, 0, 128, 128));
    for (size_t i = 0; i + 1 < count; ++i) {
      scene.insert_primitive(quad(rect(static_cast<float>(i % 100), 50, 1, 1), solid_background(rgb(0x00ff00))));
    }
    scene.insert_primitive(quad(rect(5, 5, 1, 1), solid_background(rgb(0xff0000))));
    scene.pop_layer();
  }

  std::vector<std::string> lines_;
};

TEST_F(GrowthTest, ALargeSceneDoublesTheBufferUntilItFitsAndLaterFramesKeepTheSize) {
  make_renderer(GlFlavor::Core33, {device_px(kSize), device_px(kSize)});
  // 33,000 quads need about 5 MiB: 2 and 4 MiB fail, 8 MiB fits.
  Scene scene;
  fill(scene, 33000);
  RgbaImage frame = render(scene);
  EXPECT_TRUE(pixel_near(frame, 5, 5, {1, 0, 0, 1}, 0.5f));
  EXPECT_EQ(count_lines("failed to render: scene too large: 0 paths, 0 shadows, 33000 quads, 0 holes, 0 underlines, "
                        "0 mono, 0 poly, 0 surfaces. retrying with larger instance buffer size"),
            2u);
  EXPECT_EQ(count_lines("increased instance buffer size to 4194304"), 1u);
  EXPECT_EQ(count_lines("increased instance buffer size to 8388608"), 1u);
  EXPECT_EQ(offscreen_->renderer().instance_buffer_pool()->buffer_size(), size_t{8} << 20);

  lines_.clear();
  Scene again;
  fill(again, 33000);
  render(again);
  EXPECT_EQ(count_lines("failed to render"), 0u);
}

TEST_F(GrowthTest, ASceneBeyondTheLimitIsAbandoned) {
  make_renderer(GlFlavor::Core33, {device_px(kSize), device_px(kSize)},
                std::make_shared<InstanceBufferPool>(1024, 2048));
  Scene scene;
  fill(scene, 20);  // 3,200 bytes
  scene.finish();
  EXPECT_FALSE(offscreen_->renderer().draw(scene));
  EXPECT_EQ(count_lines("failed to render"), 2u);
  EXPECT_EQ(count_lines("increased instance buffer size to 2048"), 1u);
  EXPECT_EQ(count_lines("instance buffer size grew too large: 2048"), 1u);
  EXPECT_FALSE(offscreen_->render(scene).has_value());
}

TEST_F(GrowthTest, PathsOnAnEmptyDrawableAreSkippedWithoutGrowingTheBuffer) {
  make_renderer(GlFlavor::Core33, {device_px(kSize), device_px(kSize)});
  GlRenderer& renderer = offscreen_->renderer();
  EXPECT_TRUE(renderer.has_multisampled_paths());
  renderer.update_drawable_size({device_px(0), device_px(40)});
  EXPECT_FALSE(renderer.has_paths_texture());
  EXPECT_FALSE(renderer.has_multisampled_paths());

  Scene scene;
  Path<Pixels> path = Path<Pixels>::at({px(0), px(0)});
  path.push_triangle({Point<Pixels>{px(0), px(0)}, {px(10), px(0)}, {px(0), px(10)}},
                     {Point<float>{0, 1}, {0, 1}, {0, 1}});
  scene.insert_primitive(
      std::move(path).for_scene({{{px(0), px(0)}, {px(100), px(100)}}}, solid_background(rgb(0)), 1.0f));
  scene.insert_primitive(quad(rect(20, 20, 10, 10), solid_background(rgb(0xffffff))));
  scene.finish();
  EXPECT_TRUE(renderer.draw(scene));
  EXPECT_EQ(count_lines("failed to render"), 0u);
  EXPECT_EQ(renderer.instance_buffer_pool()->buffer_size(), InstanceBufferPool::kInitialSize);

  renderer.update_drawable_size({device_px(kSize), device_px(kSize)});
  EXPECT_TRUE(renderer.has_multisampled_paths());
}

}  // namespace
}  // namespace duve::linux_platform::testing
