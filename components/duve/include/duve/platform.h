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
#include "duve/clipboard.h"
#include "duve/keychain.h"
#include "duve/menu.h"
#include "duve/platform/keyboard.h"
#include "duve/platform/window.h"
#include "duve/text_system/platform_text_system.h"
#include "scheduler/dispatcher.h"
#include "scheduler/executor.h"
#include "scheduler/oneshot.h"

namespace duve {

class Keymap;
class MenuModel;

// What an open panel lets the user choose; `prompt` titles its confirm
// button.
struct PathPromptOptions {
  bool files = true;
  bool directories = false;
  bool multiple = false;
  std::optional<SharedString> prompt;
};
// An optional answer is the user cancelling.
using PathsAnswer = util::Result<std::optional<std::vector<std::filesystem::path>>>;
using NewPathAnswer = util::Result<std::optional<std::filesystem::path>>;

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
  // The menus themselves: this platform has no global menu bar, so windows
  // draw `menu_model().menu_bar()`.
  virtual void set_menus(std::vector<Menu> menus, const Keymap& keymap) = 0;
  virtual std::optional<std::vector<OwnedMenu>> get_menus() = 0;
  virtual void set_dock_menu(std::vector<MenuItem> items, const Keymap& keymap) = 0;
  virtual MenuModel& menu_model() = 0;

  // ---- clipboard and credentials
  virtual std::optional<ClipboardItem> read_from_clipboard() = 0;
  virtual void write_to_clipboard(ClipboardItem item) = 0;
  virtual bool clipboard_has_text() = 0;
  virtual bool clipboard_has_image() = 0;
  // The credential store; its blocking calls go through read_credentials,
  // write_credentials and delete_credentials (duve/keychain.h).
  virtual std::shared_ptr<Keychain> keychain() = 0;

  // ---- system services (a platform without them does nothing, and its
  // panels answer with an error)
  // Opens a URL (or a file path) with the desktop's default handler.
  virtual void open_url(std::string_view url);
  // Shows the item in the file manager.
  virtual void reveal_path(std::filesystem::path path);
  // Opens the item with its default application.
  virtual void open_with_system(std::filesystem::path path);
  virtual scheduler::OneshotReceiver<PathsAnswer> prompt_for_paths(PathPromptOptions options);
  virtual scheduler::OneshotReceiver<NewPathAnswer> prompt_for_new_path(std::filesystem::path directory,
                                                                        std::optional<std::string> suggested_name);
  // The running executable.
  virtual util::Result<std::filesystem::path> app_path();
  // The attention label (an unread count); none clears it.
  virtual void set_badge(std::optional<std::string> label);
  virtual std::optional<std::string> badge();
  // The application's icon (encoded image bytes); unreadable bytes change
  // nothing.
  virtual void set_app_icon(std::span<const uint8_t> image_bytes);
};

}  // namespace duve
