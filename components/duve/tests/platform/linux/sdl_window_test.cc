// The SDL platform on SDL's offscreen video driver: no display is needed,
// and OpenGL comes from Mesa through EGL.

#include <gtest/gtest.h>

#include <cstdlib>

#include "gl_test_support.h"
#include "duve/style.h"
#include "platform/linux/sdl_platform.h"
#include "sdl_window_fixture.h"

namespace duve::linux_platform {
namespace {

using namespace std::chrono_literals;

class SdlWindowTest : public testing::SdlWindowFixture {
 protected:
  void SetUp() override {
    SdlWindowFixture::SetUp();
    auto started = start();
    if (!started) GTEST_SKIP() << started.error().to_string();
  }

  // Runs the loop until `done` or a second has passed.
  template <class F>
  bool pump_until(F done) {
    auto deadline = scheduler::monotonic_now() + 1s;
    while (!done()) {
      if (scheduler::monotonic_now() > deadline) return false;
      platform->pump(5ms);
    }
    return true;
  }

  void push_window_event(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    event.window.windowID = window->state()->window_id;
    SDL_PushEvent(&event);
  }
};

TEST_F(SdlWindowTest, VisibleWindowGetsFrameRequestsFromItsClock) {
  SdlWindow& w = open();
  int frames = 0;
  w.on_request_frame([&](RequestFrameOptions options) {
    EXPECT_FALSE(options.force_render);
    ++frames;
  });
  EXPECT_TRUE(pump_until([&] { return frames >= 3; }));
  EXPECT_TRUE(w.state()->clock.running());

  // Hidden: the clock stops and no frame is asked for.
  push_window_event(SDL_WINDOWEVENT_HIDDEN);
  platform->pump(5ms);
  EXPECT_FALSE(w.state()->clock.running());
  int seen = frames;
  platform->pump(40ms);
  EXPECT_EQ(frames, seen);
}

TEST_F(SdlWindowTest, ResizeIsReportedOncePerSizeAndScale) {
  SdlWindow& w = open();
  std::vector<std::pair<Size<Pixels>, float>> resizes;
  w.on_resize([&](Size<Pixels> size, float scale) { resizes.emplace_back(size, scale); });
  SDL_SetWindowSize(w.state()->window, 320, 240);
  EXPECT_TRUE(pump_until([&] { return !resizes.empty(); }));
  push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED);
  platform->pump(10ms);
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_EQ(resizes[0].first, (Size<Pixels>{px(320), px(240)}));
  EXPECT_EQ(resizes[0].second, 1.0f);
  EXPECT_EQ(w.content_size(), (Size<Pixels>{px(320), px(240)}));
}

TEST_F(SdlWindowTest, CloseAsksShouldCloseThenClosesOnce) {
  SdlWindow& w = open();
  bool allow = false;
  int asked = 0, closed = 0;
  w.on_should_close([&] {
    ++asked;
    return allow;
  });
  w.on_close([&] { ++closed; });
  push_window_event(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(pump_until([&] { return asked == 1; }));
  EXPECT_EQ(closed, 0);
  allow = true;
  push_window_event(SDL_WINDOWEVENT_CLOSE);
  push_window_event(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(pump_until([&] { return asked == 3; }));
  EXPECT_EQ(closed, 1);
}

TEST_F(SdlWindowTest, MouseAndKeysReachTheInputCallback) {
  SdlWindow& w = open();
  std::vector<PlatformInput> inputs;
  testing::collect_inputs(w, inputs);
  testing::push_mouse_down(w, SDL_BUTTON_RIGHT, 2, 12, 34);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = w.state()->window_id;
  key.key.keysym.scancode = SDL_SCANCODE_A;
  key.key.keysym.sym = SDLK_a;
  key.key.keysym.mod = KMOD_LCTRL;
  SDL_PushEvent(&key);
  EXPECT_TRUE(pump_until([&] { return inputs.size() >= 2; }));
  auto* mouse = std::get_if<MouseDownEvent>(&inputs[0]);
  ASSERT_NE(mouse, nullptr);
  EXPECT_EQ(mouse->button, MouseButton::Right);
  EXPECT_EQ(mouse->click_count, 2u);
  EXPECT_EQ(mouse->position, (Point<Pixels>{px(12), px(34)}));
  EXPECT_EQ(w.mouse_position(), (Point<Pixels>{px(12), px(34)}));
  auto* pressed = std::get_if<KeyDownEvent>(&inputs[1]);
  ASSERT_NE(pressed, nullptr);
  EXPECT_EQ(pressed->keystroke.key, "a");
  EXPECT_TRUE(pressed->keystroke.modifiers.control);
}

TEST_F(SdlWindowTest, FocusIsReportedAfterTheEventAsActiveStatus) {
  SdlWindow& w = open();
  std::vector<bool> statuses;
  w.on_active_status_change([&](bool active) { statuses.push_back(active); });
  push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(pump_until([&] { return statuses.size() == 1; }));
  EXPECT_EQ(platform->active_window(), w.state()->handle);
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(pump_until([&] { return statuses.size() == 2; }));
  EXPECT_EQ(statuses, (std::vector<bool>{true, false}));
  EXPECT_EQ(platform->active_window(), std::nullopt);
}

TEST_F(SdlWindowTest, DrawsScenesThroughTheRenderer) {
  SdlWindow& w = open();
  w.set_capture_frames(true);
  Scene scene;
  scene.insert_primitive(testing::quad(testing::rect(10, 20, 30, 40), solid_background(testing::rgb(0x00ff00))));
  scene.finish();
  w.draw(scene);
  EXPECT_EQ(w.frames_drawn(), 1u);
  ASSERT_TRUE(w.last_frame());
  EXPECT_EQ(w.last_frame()->width, 200);
  auto inside = w.last_frame()->pixel(15, 25);
  EXPECT_EQ(inside[1], 255);
  EXPECT_EQ(inside[0], 0);
  EXPECT_EQ(w.last_frame()->pixel(5, 5)[1], 0);
}

TEST_F(SdlWindowTest, MainThreadTasksWakeTheLoop) {
  bool ran = false;
  auto job = [&] { ran = true; };
  platform->foreground_executor().spawn(std::move(job)).detach();
  EXPECT_TRUE(pump_until([&] { return ran; }));
}

TEST_F(SdlWindowTest, QuitEndsTheRunLoopThroughTheQuitCallback) {
  int quits = 0;
  platform->on_quit([&] { ++quits; });
  platform->run([&] { platform->quit(); });
  EXPECT_EQ(quits, 1);
}

TEST_F(SdlWindowTest, DisplaysComeFromSdl) {
  auto displays = platform->displays();
  ASSERT_FALSE(displays.empty());
  auto primary = platform->primary_display();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->id(), 0u);
  EXPECT_GT(primary->bounds().size.width.value, 0);
  EXPECT_EQ(primary->bounds().origin, (Point<Pixels>{}));
}

TEST_F(SdlWindowTest, BadgeIsKeptAndUnreadableIconsChangeNothing) {
  open();
  EXPECT_EQ(platform->badge(), std::nullopt);
  platform->set_badge("4");
  EXPECT_EQ(platform->badge(), "4");
  platform->set_badge(std::nullopt);
  EXPECT_EQ(platform->badge(), std::nullopt);
  const uint8_t not_an_image[] = {1, 2, 3};
  platform->set_app_icon(not_an_image);
}

TEST_F(SdlWindowTest, CursorStylesIncludingHidden) {
  for (CursorStyle style : {CursorStyle::IBeam, CursorStyle::IBeam, CursorStyle::None, CursorStyle::ResizeColumn,
                            CursorStyle::Arrow}) {
    platform->set_cursor_style(static_cast<uint8_t>(style));
  }
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace
}  // namespace duve::linux_platform
