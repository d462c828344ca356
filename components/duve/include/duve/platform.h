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

#include "duve/platform/keyboard.h"
#include "scheduler/dispatcher.h"
#include "scheduler/executor.h"

namespace duve {

struct KeyboardLayout {
  std::string id;
  std::string name;
};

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
};

}  // namespace duve
