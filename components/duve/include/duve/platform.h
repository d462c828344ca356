#pragma once
// What the framework needs of the operating system, as one interface.
//
// The Linux platform (SDL, OpenGL, fontconfig, ...) and the headless test
// platform implement it; the application object holds it and calls it on the
// main thread. Callbacks registered here are stored (replacing an earlier
// one) and called by the platform on the main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "duve/action.h"
#include "duve/platform/keyboard.h"
#include "duve/platform/window.h"
#include "duve/text_system/platform_text_system.h"
#include "scheduler/dispatcher.h"
#include "scheduler/executor.h"
#include "scheduler/oneshot.h"

namespace duve {

struct KeyboardLayout {
  std::string id;
  std::string name;
};

// A screen or window that could be captured; no platform of this program
// offers any.
class ScreenCaptureSource {
 public:
  virtual ~ScreenCaptureSource() = default;
};
using ScreenCaptureSources = util::Result<std::vector<std::shared_ptr<ScreenCaptureSource>>>;

class Platform {
 public:
  virtual ~Platform() = default;

  virtual std::shared_ptr<scheduler::PlatformDispatcher> dispatcher() = 0;
  virtual scheduler::BackgroundExecutor background_executor() = 0;
  virtual scheduler::ForegroundExecutor foreground_executor() = 0;

  // Ends the run loop.
  virtual void quit() = 0;
  // Relaunches the program, from `path` when given.
  virtual void restart(std::optional<std::filesystem::path> path) = 0;
  virtual void activate(bool ignoring_other_apps) = 0;
  virtual void set_cursor_style(uint8_t style) = 0;
  // Nominal 0, Fair 1, Serious 2, Critical 3.
  virtual uint8_t thermal_state() = 0;

  virtual KeyboardLayout keyboard_layout() = 0;
  virtual std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper() = 0;

  virtual void on_quit(std::move_only_function<void()> callback) = 0;
  virtual void on_keyboard_layout_change(std::move_only_function<void()> callback) = 0;

  // ---- windows and displays
  virtual std::vector<std::shared_ptr<PlatformDisplay>> displays() = 0;
  virtual std::shared_ptr<PlatformDisplay> primary_display() = 0;
  virtual std::optional<AnyWindowHandle> active_window() = 0;
  virtual util::Result<std::unique_ptr<PlatformWindow>> open_window(AnyWindowHandle handle, WindowParams params) = 0;
  // Fonts and glyph rasterising, shared by every window.
  virtual std::shared_ptr<PlatformTextSystem> text_system() = 0;
  // Answers at once with the error that screen capture is unavailable.
  virtual scheduler::OneshotReceiver<ScreenCaptureSources> screen_capture_sources();

  // ---- application menus
  virtual void on_app_menu_action(std::move_only_function<void(const Action&)> callback) = 0;
  virtual void on_will_open_app_menu(std::move_only_function<void()> callback) = 0;
  virtual void on_will_open_dock_menu(std::move_only_function<void()> callback) = 0;
  virtual void on_validate_app_menu_command(std::move_only_function<bool(const Action&)> callback) = 0;
};

}  // namespace duve
