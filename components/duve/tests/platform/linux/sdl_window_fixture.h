#pragma once
// A fixture for the tests of SDL windows on SDL's offscreen video driver
// (no display needed), and input pushed into SDL's queue as if it came from
// the window system.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/linux/sdl_platform.h"

namespace duve::linux_platform::testing {

class SdlWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  void TearDown() override {
    window.reset();
    platform.reset();
    ::unsetenv("SDL_VIDEODRIVER");
  }

  // Starts the platform; an error when SDL cannot.
  util::Result<void> start() {
    auto created = SdlPlatform::create();
    if (!created) return std::unexpected(std::move(created.error()));
    platform = std::move(*created);
    return {};
  }

  // Opens the test's window (200 by 100 at the origin unless `params` has a
  // size).
  SdlWindow& open(WindowParams params = {}) {
    if (params.bounds.size.width.value == 0) params.bounds = {{px(0), px(0)}, {px(200), px(100)}};
    auto opened = platform->open_window(AnyWindowHandle{WindowId{1, 0}, TypeId::of<int>()}, params);
    if (!opened) ADD_FAILURE() << opened.error().to_string();
    window.reset(static_cast<SdlWindow*>(opened->release()));
    return *window;
  }

  std::shared_ptr<SdlPlatform> platform;
  std::unique_ptr<SdlWindow> window;
};

// Keeps every input `window` is given in `inputs`, handled by nothing.
inline void collect_inputs(SdlWindow& window, std::vector<PlatformInput>& inputs) {
  window.on_input([&inputs](PlatformInput input) {
    inputs.push_back(std::move(input));
    return DispatchEventResult{};
  });
}

// A press of `button` at (`x`, `y`) in the window's own pixels.
inline void push_mouse_down(const SdlWindow& window, uint8_t button, uint8_t clicks, int x, int y) {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.windowID = window.state()->window_id;
  down.button.button = button;
  down.button.clicks = clicks;
  down.button.x = x;
  down.button.y = y;
  SDL_PushEvent(&down);
}

}  // namespace duve::linux_platform::testing
