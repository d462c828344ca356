#pragma once
// The headless platform for tests: deterministic executors on virtual time
// (see scheduler/test_dispatcher.h), no display, and a record of what the
// application asked of the platform (quits, restarts, cursors, activations)
// for assertions. Everything runs on the test's thread.
//
// Windows open as `TestWindow`s: each keeps the scenes it was asked to
// present and lets a test drive it the way a user would, through simulated
// input, resizes, focus changes and frame requests:
//
//   auto platform = std::make_shared<TestPlatform>();
//   auto cell = App::new_app(platform);
//   auto handle = cell->update([](App& app) { return app.open_window({}, build_root).value(); });
//   TestWindow& window = *platform->window(handle.id);
//   window.simulate_keystrokes("cmd-k cmd-s");
//   window.simulate_click({px(10), px(10)});
//   window.request_frame();
//   platform->run_until_parked();
//
// Callbacks are called from the simulate functions, never while the
// application is being updated.

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "duve/memory_clipboard.h"
#include "duve/menu_model.h"
#include "duve/platform.h"
#include "duve/scene.h"
#include "duve/test_atlas.h"
#include "duve/text_system/fake_text_system.h"
#include "scheduler/test_dispatcher.h"

namespace duve {

class TestPlatform;
class PlatformInputHandler;

class TestDisplay final : public PlatformDisplay {
 public:
  TestDisplay(DisplayId id, Bounds<Pixels> bounds, Bounds<Pixels> visible) : id_(id), bounds_(bounds), visible_(visible) {}
  DisplayId id() const override { return id_; }
  Bounds<Pixels> bounds() const override { return bounds_; }
  Bounds<Pixels> visible_bounds() const override { return visible_; }

 private:
  DisplayId id_;
  Bounds<Pixels> bounds_;
  Bounds<Pixels> visible_;
};

class TestWindow final : public PlatformWindow {
 public:
  TestWindow(TestPlatform& platform, AnyWindowHandle handle, WindowParams params);
  ~TestWindow() override;

  // ---- the state a test sets (read by the window through the interface)
  AnyWindowHandle handle;
  WindowParams params;
  WindowBounds bounds;
  std::shared_ptr<PlatformDisplay> current_display;
  float scale = 1.0f;
  Size<Pixels> size;
  WindowAppearance current_appearance = WindowAppearance::Light;
  bool active = false;
  bool hovered = false;
  KeyModifiers current_modifiers;
  bool current_capslock = false;
  Point<Pixels> current_mouse_position;
  WindowBackgroundAppearance current_background = WindowBackgroundAppearance::Opaque;
  bool subpixel_supported = false;
  bool tab_bar_shown = false;
  std::optional<std::vector<NativeTab>> tabs;
  std::optional<Bounds<Pixels>> traffic_lights;
  // Native alerts: off, so the window shows its own prompt.
  bool offers_native_prompts = false;

  // ---- what the window asked for
  std::string title;
  std::optional<std::string> app_id;
  WindowDecorations decorations = WindowDecorations::Server;
  int zoom_requests = 0;
  int fullscreen_requests = 0;
  int activate_requests = 0;
  size_t draw_count = 0;
  size_t completed_frames = 0;
  // Copies of presented scenes, newest last (off for benchmarks).
  bool keep_scenes = true;
  std::vector<Scene> scenes;
  std::optional<Bounds<Pixels>> passthrough_region;
  std::vector<Bounds<Pixels>> passthrough_blocking;
  std::optional<bool> traffic_lights_obscured;
  struct NativePrompt {
    PromptLevel level;
    std::string message;
    std::optional<std::string> detail;
    std::vector<PromptButton> answers;
    std::optional<scheduler::OneshotSender<size_t>> sender;
  };
  std::vector<NativePrompt> native_prompts;

  const Scene& last_scene() const { return scenes.back(); }

  // ---- simulated user and system
  DispatchEventResult simulate_input(PlatformInput input);
  // Key down and up of each keystroke in `text` ("cmd-k cmd-s", "a"); a key
  // nothing handled types its text into the input handler.
  void simulate_keystrokes(std::string_view text);
  // Text an input method commits.
  void simulate_input_method_text(std::string_view text);
  void simulate_modifiers(KeyModifiers modifiers);
  void simulate_mouse_move(Point<Pixels> position, std::optional<MouseButton> pressed = std::nullopt);
  void simulate_mouse_down(Point<Pixels> position, MouseButton button = MouseButton::Left, size_t clicks = 1);
  void simulate_mouse_up(Point<Pixels> position, MouseButton button = MouseButton::Left, size_t clicks = 1);
  void simulate_click(Point<Pixels> position, MouseButton button = MouseButton::Left);
  // Down at `from`, moves in `steps`, up at `to`.
  void simulate_drag(Point<Pixels> from, Point<Pixels> to, size_t steps = 4);
  void simulate_scroll(Point<Pixels> position, ScrollDelta delta);
  void simulate_file_drop(Point<Pixels> position, std::vector<std::filesystem::path> paths);
  void simulate_resize(Size<Pixels> new_size);
  void simulate_scale_factor(float factor);
  void simulate_move(std::shared_ptr<PlatformDisplay> display);
  void simulate_appearance(WindowAppearance appearance);
  void simulate_active(bool active);
  void simulate_hover(bool hovered);
  void simulate_close();
  void simulate_prompt_answer(size_t prompt, size_t answer);
  void simulate_tab_command(std::string_view command);
  std::optional<uint8_t> simulate_window_control_hit_test();
  // The platform's frame request.
  void request_frame(RequestFrameOptions options = {});

  // ---- PlatformWindow
  WindowBounds window_bounds() override { return bounds; }
  std::shared_ptr<PlatformDisplay> display() override { return current_display; }
  std::shared_ptr<PlatformAtlas> sprite_atlas() override { return atlas; }
  bool is_subpixel_rendering_supported() override { return subpixel_supported; }
  Point<Pixels> mouse_position() override { return current_mouse_position; }
  KeyModifiers modifiers() override { return current_modifiers; }
  bool capslock() override { return current_capslock; }
  Size<Pixels> content_size() override { return size; }
  float scale_factor() override { return scale; }
  WindowAppearance appearance() override { return current_appearance; }
  bool is_active() override { return active; }
  bool is_hovered() override { return hovered; }
  WindowBackgroundAppearance background_appearance() override { return current_background; }
  bool tab_bar_visible() override { return tab_bar_shown; }
  std::optional<std::vector<NativeTab>> tabbed_windows() override { return tabs; }
  void request_decorations(WindowDecorations d) override { decorations = d; }
  void set_background_appearance(WindowBackgroundAppearance appearance) override { current_background = appearance; }
  void zoom() override { ++zoom_requests; }
  void toggle_fullscreen() override { ++fullscreen_requests; }
  void set_app_id(std::string_view id) override { app_id = std::string(id); }
  void activate() override { ++activate_requests; }
  void set_title(std::string_view t) override { title = std::string(t); }
  void on_close(std::move_only_function<void()> callback) override { close_ = std::move(callback); }
  void on_request_frame(std::move_only_function<void(RequestFrameOptions)> callback) override {
    request_frame_ = std::move(callback);
  }
  void on_resize(std::move_only_function<void(Size<Pixels>, float)> callback) override {
    resize_ = std::move(callback);
  }
  void on_moved(std::move_only_function<void()> callback) override { moved_ = std::move(callback); }
  void on_appearance_changed(std::move_only_function<void()> callback) override {
    appearance_changed_ = std::move(callback);
  }
  void on_active_status_change(std::move_only_function<void(bool)> callback) override {
    active_changed_ = std::move(callback);
  }
  void on_hover_status_change(std::move_only_function<void(bool)> callback) override {
    hover_changed_ = std::move(callback);
  }
  void on_input(std::move_only_function<DispatchEventResult(PlatformInput)> callback) override {
    input_ = std::move(callback);
  }
  void on_should_close(std::move_only_function<bool()> callback) override { should_close_ = std::move(callback); }
  void on_hit_test_window_control(std::move_only_function<std::optional<uint8_t>()> callback) override {
    hit_test_window_control_ = std::move(callback);
  }
  void on_move_tab_to_new_window(std::move_only_function<void()> callback) override {
    move_tab_ = std::move(callback);
  }
  void on_merge_all_windows(std::move_only_function<void()> callback) override { merge_all_ = std::move(callback); }
  void on_select_next_tab(std::move_only_function<void()> callback) override { next_tab_ = std::move(callback); }
  void on_select_previous_tab(std::move_only_function<void()> callback) override {
    previous_tab_ = std::move(callback);
  }
  void on_toggle_tab_bar(std::move_only_function<void()> callback) override { toggle_tab_bar_ = std::move(callback); }
  void draw(const Scene& scene) override;
  void completed_frame() override { ++completed_frames; }
  std::unique_ptr<PlatformInputHandler> take_input_handler() override;
  void set_input_handler(std::unique_ptr<PlatformInputHandler> handler) override;
  bool has_input_handler() const { return input_handler_ != nullptr; }
  void set_input_passthrough(std::optional<Bounds<Pixels>> region, std::vector<Bounds<Pixels>> blocking) override {
    passthrough_region = region;
    passthrough_blocking = std::move(blocking);
  }
  std::optional<Bounds<Pixels>> traffic_light_bounds() override { return traffic_lights; }
  void set_traffic_lights_obscured_by_overlay(bool obscured) override { traffic_lights_obscured = obscured; }
  std::optional<scheduler::OneshotReceiver<size_t>> prompt(PromptLevel level, std::string_view message,
                                                           std::optional<std::string_view> detail,
                                                           std::span<const PromptButton> answers) override;

  std::shared_ptr<TestAtlas> atlas = std::make_shared<TestAtlas>();

 private:
  TestPlatform& platform_;
  std::unique_ptr<PlatformInputHandler> input_handler_;
  std::move_only_function<void()> close_;
  std::move_only_function<void(RequestFrameOptions)> request_frame_;
  std::move_only_function<void(Size<Pixels>, float)> resize_;
  std::move_only_function<void()> moved_;
  std::move_only_function<void()> appearance_changed_;
  std::move_only_function<void(bool)> active_changed_;
  std::move_only_function<void(bool)> hover_changed_;
  std::move_only_function<DispatchEventResult(PlatformInput)> input_;
  std::move_only_function<bool()> should_close_;
  std::move_only_function<std::optional<uint8_t>()> hit_test_window_control_;
  std::move_only_function<void()> move_tab_;
  std::move_only_function<void()> merge_all_;
  std::move_only_function<void()> next_tab_;
  std::move_only_function<void()> previous_tab_;
  std::move_only_function<void()> toggle_tab_bar_;
};

class TestPlatform final : public Platform {
 public:
  explicit TestPlatform(uint64_t seed = 0);
  ~TestPlatform() override;

  std::shared_ptr<scheduler::PlatformDispatcher> dispatcher() override { return executors_.dispatcher; }
  scheduler::BackgroundExecutor background_executor() override { return executors_.background; }
  scheduler::ForegroundExecutor foreground_executor() override { return executors_.foreground; }

  void quit() override;
  void restart(std::optional<std::filesystem::path> path) override { restarts.push_back(std::move(path)); }
  void activate(bool ignoring_other_apps) override { activations.push_back(ignoring_other_apps); }
  void set_cursor_style(uint8_t style) override { cursor_styles.push_back(style); }
  uint8_t thermal_state() override { return thermal; }
  KeyboardLayout keyboard_layout() override { return layout; }
  std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper() override { return mapper_; }
  void on_quit(std::move_only_function<void()> callback) override { quit_callback_ = std::move(callback); }
  void on_keyboard_layout_change(std::move_only_function<void()> callback) override {
    layout_callback_ = std::move(callback);
  }

  std::vector<std::shared_ptr<PlatformDisplay>> displays() override { return display_list; }
  std::shared_ptr<PlatformDisplay> primary_display() override {
    return display_list.empty() ? nullptr : display_list.front();
  }
  std::optional<AnyWindowHandle> active_window() override { return active; }
  util::Result<std::unique_ptr<PlatformWindow>> open_window(AnyWindowHandle handle, WindowParams params) override;
  std::shared_ptr<PlatformTextSystem> text_system() override { return text; }
  void on_app_menu_action(std::move_only_function<void(const Action&)> callback) override {
    menu_action_ = std::move(callback);
  }
  void on_will_open_app_menu(std::move_only_function<void()> callback) override {
    will_open_app_menu_ = std::move(callback);
  }
  void on_will_open_dock_menu(std::move_only_function<void()> callback) override {
    will_open_dock_menu_ = std::move(callback);
  }
  void on_validate_app_menu_command(std::move_only_function<bool(const Action&)> callback) override {
    validate_menu_ = std::move(callback);
  }

  void set_menus(std::vector<Menu> menus, const Keymap& keymap) override { menus_.set_menus(std::move(menus), keymap); }
  std::optional<std::vector<OwnedMenu>> get_menus() override { return menus_.get_menus(); }
  void set_dock_menu(std::vector<MenuItem> items, const Keymap& keymap) override {
    menus_.set_dock_menu(std::move(items), keymap);
  }
  MenuModel& menu_model() override { return menus_; }
  std::optional<ClipboardItem> read_from_clipboard() override { return clipboard.read(); }
  void write_to_clipboard(ClipboardItem item) override { clipboard.write(std::move(item)); }
  bool clipboard_has_text() override { return clipboard.has_text(); }
  bool clipboard_has_image() override { return clipboard.has_image(); }
  std::shared_ptr<Keychain> keychain() override { return credentials; }
  void open_url(std::string_view url) override { opened_urls.emplace_back(url); }
  void set_badge(std::optional<std::string> label) override { badge_label = std::move(label); }
  std::optional<std::string> badge() override { return badge_label; }

  const std::shared_ptr<scheduler::TestDispatcher>& test_dispatcher() const { return executors_.dispatcher; }
  void run_until_parked() { executors_.dispatcher->run_until_parked(); }
  void advance_clock(scheduler::Duration by) { executors_.dispatcher->advance_clock(by); }
  // What the system does when the user quits or switches keyboard layouts.
  void simulate_quit();
  void simulate_keyboard_layout_change(KeyboardLayout next);
  void simulate_menu_action(const Action& action);
  bool simulate_validate_menu_command(const Action& action);
  void simulate_will_open_app_menu();
  void simulate_will_open_dock_menu();

  // The open window with this id, while its platform window lives.
  TestWindow* window(WindowId id);

  int quit_requests = 0;
  std::vector<std::optional<std::filesystem::path>> restarts;
  std::vector<bool> activations;
  std::vector<uint8_t> cursor_styles;
  uint8_t thermal = 0;
  KeyboardLayout layout{"us", "English (US)"};
  // One 1920 × 1080 display with a 1920 × 1050 usable area by default.
  std::vector<std::shared_ptr<PlatformDisplay>> display_list;
  std::optional<AnyWindowHandle> active;
  // The next `open_window` fails with this error.
  std::optional<std::string> open_window_error;
  // What new windows start with.
  float default_scale_factor = 1.0f;
  bool windows_start_active = true;
  std::shared_ptr<FakeTextSystem> text = std::make_shared<FakeTextSystem>();
  // The system services, in memory.
  MemoryClipboard clipboard;
  std::shared_ptr<MemoryKeychain> credentials = std::make_shared<MemoryKeychain>();
  std::vector<std::string> opened_urls;
  std::optional<std::string> badge_label;

 private:
  MenuModel menus_;
  friend class TestWindow;

  scheduler::TestExecutors executors_;
  std::shared_ptr<PlatformKeyboardMapper> mapper_;
  std::map<WindowId, TestWindow*> windows_;
  std::move_only_function<void()> quit_callback_;
  std::move_only_function<void()> layout_callback_;
  std::move_only_function<void(const Action&)> menu_action_;
  std::move_only_function<void()> will_open_app_menu_;
  std::move_only_function<void()> will_open_dock_menu_;
  std::move_only_function<bool(const Action&)> validate_menu_;
};

}  // namespace duve
