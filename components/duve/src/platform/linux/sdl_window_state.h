#pragma once
// The record one SDL window shares with the platform's event loop: what the
// window knows of itself (visibility, focus, pointer, placement), its frame
// clock, and the callbacks the framework registered. The `SdlWindow` owns
// it; the platform's table holds it weakly to route events, and each
// callback runs by the calling-out rule of window_callback.h, so the mutex
// is never held while the framework runs.
//
// Main thread, apart from the mutex-guarded callback fields (which any
// thread may set).

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "duve/input.h"
#include "duve/platform/window.h"
#include "platform/linux/file_drop.h"
#include "platform/linux/frame_clock.h"
#include "platform/linux/input_method.h"
#include "scheduler/executor.h"

namespace duve::linux_platform {

class SdlWindow;

struct SdlWindowState {
  SdlWindowState(AnyWindowHandle handle, scheduler::ForegroundExecutor executor, scheduler::Duration period)
      : handle(handle), executor(std::move(executor)), clock(period) {}

  std::mutex mutex;

  // ---- set at creation
  const AnyWindowHandle handle;
  const scheduler::ForegroundExecutor executor;
  // Null once the window is closed.
  SDL_Window* window = nullptr;
  SdlWindow* owner = nullptr;
  uint32_t window_id = 0;

  // ---- main thread
  FrameClock clock;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool hovered = false;
  Point<Pixels> mouse_position;
  KeyModifiers modifiers;
  bool capslock = false;
  WindowBackgroundAppearance background = WindowBackgroundAppearance::Opaque;
  // The desktop's light or dark preference, kept by the platform.
  WindowAppearance appearance = WindowAppearance::Light;
  // The windowed bounds from before entering full screen.
  Bounds<Pixels> fullscreen_restore_bounds;
  // The (content size, scale) last passed to the resize callback.
  std::optional<std::pair<Size<Pixels>, float>> last_reported_resize;
  // Typed text and the input method's composition, to the focused element's
  // input handler.
  InputMethod input_method;
  FileDrop file_drop;

  // ---- callbacks (under the mutex)
  std::move_only_function<void(RequestFrameOptions)> request_frame;
  std::move_only_function<DispatchEventResult(PlatformInput)> input;
  std::move_only_function<void(bool)> active_status_change;
  std::move_only_function<void(bool)> hover_status_change;
  std::move_only_function<void(Size<Pixels>, float)> resize;
  std::move_only_function<void()> moved;
  std::move_only_function<bool()> should_close;
  std::move_only_function<void()> close;
  std::move_only_function<void()> appearance_changed;
  std::move_only_function<std::optional<uint8_t>()> hit_test_window_control;
  std::move_only_function<void()> move_tab_to_new_window;
  std::move_only_function<void()> merge_all_windows;
  std::move_only_function<void()> select_next_tab;
  std::move_only_function<void()> select_previous_tab;
  std::move_only_function<void()> toggle_tab_bar;
};

}  // namespace duve::linux_platform
