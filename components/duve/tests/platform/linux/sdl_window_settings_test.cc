// The desktop's scale and colour scheme as the windows of the SDL platform
// see them, on SDL's offscreen video driver (which does not scale, like X11).

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/display_scale.h"
#include "platform/linux/sdl_display.h"
#include "platform/linux/sdl_platform.h"
#include "sdl_window_fixture.h"

namespace duve::linux_platform {
namespace {

using namespace std::chrono_literals;

class SdlWindowSettingsTest : public testing::SdlWindowFixture {
 protected:
  void SetUp() override {
    SdlWindowFixture::SetUp();
    // No portal: the windows start light.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qz-test-bus", 1);
    ::unsetenv("GDK_SCALE");
  }
  void TearDown() override {
    SdlWindowFixture::TearDown();
    ::unsetenv("QZ_SCALE_FACTOR");
  }

  SdlWindow& open() {
    WindowParams params;
    params.bounds = {{px(10), px(20)}, {px(200), px(100)}};
    return SdlWindowFixture::open(params);
  }

  std::pair<int, int> native_size() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window->state()->window, &w, &h);
    return {w, h};
  }
};

TEST_F(SdlWindowSettingsTest, ScaleOverrideMakesWindowsAndInputLogical) {
  ::setenv("QZ_SCALE_FACTOR", "2", 1);
  if (!start()) GTEST_SKIP() << "no SDL video driver";
  EXPECT_EQ(content_scale(), 2.0f);
  SdlWindow& w = open();
  EXPECT_EQ(native_size(), (std::pair{400, 200}));
  EXPECT_EQ(w.content_size(), (Size<Pixels>{px(200), px(100)}));
  EXPECT_EQ(w.scale_factor(), 2.0f);

  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  EXPECT_EQ(SdlDisplay(0).bounds().size.width, px(static_cast<float>(display.w) / 2));

  std::vector<PlatformInput> inputs;
  testing::collect_inputs(w, inputs);
  testing::push_mouse_down(w, SDL_BUTTON_LEFT, 1, 24, 69);
  for (int i = 0; i < 100 && inputs.empty(); ++i) platform->pump(5ms);
  ASSERT_FALSE(inputs.empty());
  auto* mouse = std::get_if<MouseDownEvent>(&inputs[0]);
  ASSERT_NE(mouse, nullptr);
  EXPECT_EQ(mouse->position, (Point<Pixels>{px(12), px(34.5f)}));
}

TEST_F(SdlWindowSettingsTest, UnusableOverrideFallsBackToOne) {
  ::setenv("QZ_SCALE_FACTOR", "huge", 1);
  if (!start()) GTEST_SKIP() << "no SDL video driver";
  EXPECT_EQ(content_scale(), 1.0f);
}

TEST_F(SdlWindowSettingsTest, ScaleChangeKeepsLogicalSizeAndReportsTheNewScale) {
  if (!start()) GTEST_SKIP() << "no SDL video driver";
  SdlWindow& w = open();
  std::vector<std::pair<Size<Pixels>, float>> resizes;
  int forced_frames = 0;
  w.on_resize([&](Size<Pixels> size, float scale) { resizes.emplace_back(size, scale); });
  w.on_request_frame([&](RequestFrameOptions options) { forced_frames += options.force_render; });

  platform->apply_content_scale(1.5f);
  EXPECT_EQ(native_size(), (std::pair{300, 150}));
  ASSERT_FALSE(resizes.empty());
  EXPECT_EQ(resizes.back(), (std::pair{Size<Pixels>{px(200), px(100)}, 1.5f}));
  EXPECT_EQ(w.scale_factor(), 1.5f);
  EXPECT_EQ(forced_frames, 1);

  // The same scale again changes nothing.
  size_t seen = resizes.size();
  platform->apply_content_scale(1.5f);
  EXPECT_EQ(resizes.size(), seen);
  EXPECT_EQ(forced_frames, 1);
  platform->apply_content_scale(1.0f);
}

TEST_F(SdlWindowSettingsTest, AppearanceChangeReachesEveryWindowOnce) {
  if (!start()) GTEST_SKIP() << "no SDL video driver";
  SdlWindow& w = open();
  EXPECT_EQ(w.appearance(), WindowAppearance::Light);
  int changes = 0;
  w.on_appearance_changed([&] {
    ++changes;
    EXPECT_EQ(w.appearance(), WindowAppearance::Dark);
  });
  platform->apply_appearance(WindowAppearance::Dark);
  platform->apply_appearance(WindowAppearance::Dark);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(w.appearance(), WindowAppearance::Dark);
}

}  // namespace
}  // namespace duve::linux_platform
