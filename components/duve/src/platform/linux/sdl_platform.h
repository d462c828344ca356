#pragma once
// The Linux platform over SDL2: windows, events and displays from SDL (X11
// first), frames through OpenGL, tasks through the scheduler's Linux
// dispatcher, fonts through fontconfig, keys through xkb.
//
//   auto platform = QZ_TRY(SdlPlatform::create());
//   auto cell = App::new_app(platform);
//   platform->run([&] { cell->update([](App& app) { app.open_window(...); }); });
//
// The run loop is SDL's event queue. Three things wake it: window-system
// events; the dispatcher's main queue (a watcher thread turns its eventfd
// into one SDL user event per batch); and the earliest frame tick of the
// visible windows. Every platform and window callback runs on the main
// thread by the calling-out rules, never under a lock.
//
// The desktop's settings are followed while it runs: its scale (X11's
// resource database; see display_scale.h) and its light or dark preference
// (the desktop portal), each watched on a thread of its own and applied on
// the main thread.
//
// One per process, created and used on the main thread.

#include <SDL2/SDL.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "duve/keyboard_layout.h"
#include "duve/memory_clipboard.h"
#include "duve/menu_model.h"
#include "duve/platform.h"
#include "duve/platform/callback_slot.h"
#include "platform/linux/instance_buffer_pool.h"
#include "platform/linux/sdl_input.h"
#include "platform/linux/sdl_window.h"
#include "platform/linux/system_services.h"
#include "scheduler/linux_dispatcher.h"
#include "scheduler/task.h"

namespace duve::linux_platform {

class X11Clipboard;
class X11ResourceWatcher;
class PortalAppearanceWatcher;
class XkbKeyboard;

class SdlPlatform final : public Platform {
 public:
  // Starts SDL's video subsystem (the X11 driver when DISPLAY is set, SDL's
  // own choice otherwise); fails when there is no usable video driver.
  static util::Result<std::shared_ptr<SdlPlatform>> create();
  ~SdlPlatform() override;

  // Calls `on_launch` once, then serves events, frames and main-thread tasks
  // until `quit`; runs the quit callback on the way out.
  void run(std::move_only_function<void()> on_launch);
  // One turn of the loop: waits for an event until the earliest frame tick
  // (no longer than `max_wait` when given), handles whatever has arrived and
  // runs the frame requests that are due. Tests drive the loop with it.
  void pump(std::optional<scheduler::Duration> max_wait = std::nullopt);
  bool is_quitting() const { return quitting_; }

  // ---- screenshots
  // Writes the first settled frame of the first window to `path` (a frame
  // after which a few ticks pass without drawing), then quits.
  void capture_first_settled_frame(std::filesystem::path path);
  // Whether the capture was written; its error otherwise.
  const std::optional<util::Result<void>>& capture_result() const { return capture_result_; }

  // ---- the desktop's settings, as their watchers report them
  // A new content scale: every window keeps its logical size, reports the
  // new scale through its resize callback and draws again.
  void apply_content_scale(float scale);
  // A new light or dark preference: every window's appearance callback runs.
  void apply_appearance(WindowAppearance appearance);

  // The window with this SDL window id, while it is open.
  SdlWindow* window_by_sdl_id(uint32_t id);

  // ---- Platform
  std::shared_ptr<scheduler::PlatformDispatcher> dispatcher() override { return dispatcher_; }
  scheduler::BackgroundExecutor background_executor() override { return background_; }
  scheduler::ForegroundExecutor foreground_executor() override { return foreground_; }
  void quit() override;
  void restart(std::optional<std::filesystem::path> path) override;
  void activate(bool ignoring_other_apps) override;
  void set_cursor_style(uint8_t style) override;
  uint8_t thermal_state() override { return 0; }
  KeyboardLayout keyboard_layout() override { return layouts_.layout(); }
  std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper() override { return layouts_.mapper(); }
  void on_quit(std::move_only_function<void()> callback) override { quit_callback_.set(std::move(callback)); }
  void on_keyboard_layout_change(std::move_only_function<void()> callback) override {
    layouts_.on_change(std::move(callback));
  }
  std::vector<std::shared_ptr<PlatformDisplay>> displays() override;
  std::shared_ptr<PlatformDisplay> primary_display() override;
  std::optional<AnyWindowHandle> active_window() override;
  util::Result<std::unique_ptr<PlatformWindow>> open_window(AnyWindowHandle handle, WindowParams params) override;
  std::shared_ptr<PlatformTextSystem> text_system() override { return text_system_; }
  void on_app_menu_action(std::move_only_function<void(const Action&)> callback) override {
    menus_.on_app_menu_action(std::move(callback));
  }
  void on_will_open_app_menu(std::move_only_function<void()> callback) override {
    menus_.on_will_open_app_menu(std::move(callback));
  }
  void on_will_open_dock_menu(std::move_only_function<void()> callback) override {
    menus_.on_will_open_dock_menu(std::move(callback));
  }
  void on_validate_app_menu_command(std::move_only_function<bool(const Action&)> callback) override {
    menus_.on_validate_app_menu_command(std::move(callback));
  }

  // ---- system services
  void open_url(std::string_view url) override;
  void reveal_path(std::filesystem::path path) override;
  void open_with_system(std::filesystem::path path) override;
  scheduler::OneshotReceiver<PathsAnswer> prompt_for_paths(
      PathPromptOptions options) override;
  scheduler::OneshotReceiver<NewPathAnswer> prompt_for_new_path(
      std::filesystem::path directory, std::optional<std::string> suggested_name) override;
  util::Result<std::filesystem::path> app_path() override;
  void set_badge(std::optional<std::string> label) override;
  std::optional<std::string> badge() override { return badge_; }
  void set_app_icon(std::span<const uint8_t> image_bytes) override;

  // ---- clipboard, credentials, menus
  std::optional<ClipboardItem> read_from_clipboard() override;
  void write_to_clipboard(ClipboardItem item) override;
  bool clipboard_has_text() override;
  bool clipboard_has_image() override;
  std::shared_ptr<Keychain> keychain() override { return keychain_; }
  void set_menus(std::vector<Menu> menus, const Keymap& keymap) override { menus_.set_menus(std::move(menus), keymap); }
  std::optional<std::vector<OwnedMenu>> get_menus() override { return menus_.get_menus(); }
  void set_dock_menu(std::vector<MenuItem> items, const Keymap& keymap) override {
    menus_.set_dock_menu(std::move(items), keymap);
  }
  MenuModel& menu_model() override { return menus_; }

 private:
  SdlPlatform();

  void start_wake_watcher();
  void stop_wake_watcher();
  void handle_event(const SDL_Event& event);
  void handle_window_event(const std::shared_ptr<SdlWindowState>& state, const SDL_WindowEvent& event);
  void handle_input(const std::shared_ptr<SdlWindowState>& state, const SDL_Event& event);
  void handle_drop(const SDL_DropEvent& event);
  // Puts the input method's candidate list beside the marked text.
  static void place_candidate_window(SdlWindowState& state);
  void tick_frames();
  void check_capture();
  std::optional<scheduler::Instant> next_frame_tick();
  std::shared_ptr<SdlWindowState> find_state(uint32_t sdl_window_id);
  // The states of the open windows, taken before calling out (a callback
  // may open or close windows).
  std::vector<std::shared_ptr<SdlWindowState>> open_window_states();
  void reload_keyboard();
  // Runs the resize callback when the content size or scale changed.
  void report_size(const std::shared_ptr<SdlWindowState>& state);
  // Follows the desktop's scale: from the environment, and on X11 from the
  // resource database (watched for changes).
  void start_following_scale(std::weak_ptr<SdlPlatform> self);
  // Follows the desktop's light or dark preference through the portal.
  void start_following_appearance(std::weak_ptr<SdlPlatform> self);

  void apply_icon_and_badge(SDL_Window* window);

  std::shared_ptr<scheduler::LinuxDispatcher> dispatcher_;
  scheduler::BackgroundExecutor background_;
  scheduler::ForegroundExecutor foreground_;
  std::shared_ptr<PlatformTextSystem> text_system_;
  std::shared_ptr<InstanceBufferPool> pool_ = std::make_shared<InstanceBufferPool>();
  KeyboardLayoutTracker layouts_;
  std::unique_ptr<XkbKeyboard> keyboard_;
  SdlInputTranslator translator_;
  MenuModel menus_;
  std::unique_ptr<X11Clipboard> x11_clipboard_;
  std::unique_ptr<X11ResourceWatcher> resource_watcher_;
  scheduler::Task<void> scale_follower_;
  std::unique_ptr<PortalAppearanceWatcher> appearance_watcher_;
  scheduler::Task<void> appearance_follower_;
  WindowAppearance appearance_ = WindowAppearance::Light;
  MemoryClipboard memory_clipboard_;
  std::shared_ptr<Keychain> keychain_;
  CallbackSlot<void()> quit_callback_;

  // SDL window id → the window's state (held weakly: the window owns it).
  std::map<uint32_t, std::weak_ptr<SdlWindowState>> windows_;
  std::optional<AnyWindowHandle> focused_;
  std::optional<uint8_t> cursor_style_;
  std::map<uint8_t, SDL_Cursor*> cursors_;
  std::optional<std::string> badge_;
  SDL_Surface* icon_ = nullptr;

  uint32_t wake_event_ = 0;
  std::thread wake_watcher_;
  std::mutex wake_mutex_;
  std::condition_variable wake_drained_;
  bool wake_pending_ = false;
  bool wake_stopping_ = false;
  int wake_stop_fd_ = -1;
  bool quitting_ = false;

  std::optional<std::filesystem::path> capture_path_;
  size_t capture_seen_frames_ = 0;
  int capture_quiet_ticks_ = 0;
  std::optional<scheduler::Instant> capture_deadline_;
  std::optional<util::Result<void>> capture_result_;
};

}  // namespace duve::linux_platform
