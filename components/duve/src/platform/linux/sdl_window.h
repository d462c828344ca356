#pragma once
// A framework window as an SDL window with an OpenGL context of its own:
// the platform window the `Window` talks to. Drawing goes through the GL
// renderer (renderer.h) into the window's default framebuffer, presented by
// a buffer swap; the frame clock of its state paces frame requests while the
// window is visible.
//
// Requests that the window system may answer with events into this same
// window (maximise, full screen, raise) run as main-thread tasks after the
// framework's call has returned.
//
// Main thread only; dropping it closes the native window.

#include <SDL2/SDL.h>

#include <memory>
#include <optional>

#include "duve/platform/window.h"
#include "platform/linux/instance_buffer_pool.h"
#include "platform/linux/renderer.h"
#include "platform/linux/rgba_image.h"
#include "platform/linux/sdl_window_state.h"
#include "util/error.h"

namespace duve::linux_platform {

class SdlDisplay;

class SdlWindow final : public PlatformWindow {
 public:
  // Creates the native window, its GL context (3.3 core, else ES 3.0) and
  // its renderer. `display_bounds` is where `params.bounds` is measured from.
  static util::Result<std::unique_ptr<SdlWindow>> create(AnyWindowHandle handle, const WindowParams& params,
                                                         std::shared_ptr<SdlDisplay> display,
                                                         scheduler::ForegroundExecutor executor,
                                                         std::shared_ptr<InstanceBufferPool> pool);
  ~SdlWindow() override;

  const std::shared_ptr<SdlWindowState>& state() const { return state_; }
  GlFlavor gl_flavor() const { return caps_.flavor; }

  // Keeps a copy of every presented frame's pixels (screenshots).
  void set_capture_frames(bool capture) { capture_frames_ = capture; }
  const std::optional<RgbaImage>& last_frame() const { return last_frame_; }
  size_t frames_drawn() const { return frames_drawn_; }

  // ---- PlatformWindow
  WindowBounds window_bounds() override;
  std::shared_ptr<PlatformDisplay> display() override;
  std::shared_ptr<PlatformAtlas> sprite_atlas() override { return renderer_->sprite_atlas(); }
  Point<Pixels> mouse_position() override;
  KeyModifiers modifiers() override;
  bool capslock() override;
  Size<Pixels> content_size() override;
  float scale_factor() override;
  WindowAppearance appearance() override { return state_->appearance; }
  bool is_active() override;
  bool is_hovered() override;
  WindowBackgroundAppearance background_appearance() override;

  void set_background_appearance(WindowBackgroundAppearance appearance) override;
  void zoom() override;
  void toggle_fullscreen() override;
  void set_app_id(std::string_view id) override;
  void activate() override;
  void set_title(std::string_view title) override;

  void on_close(std::move_only_function<void()> callback) override;
  void on_request_frame(std::move_only_function<void(RequestFrameOptions)> callback) override;
  void on_resize(std::move_only_function<void(Size<Pixels>, float)> callback) override;
  void on_moved(std::move_only_function<void()> callback) override;
  void on_appearance_changed(std::move_only_function<void()> callback) override;
  void on_active_status_change(std::move_only_function<void(bool)> callback) override;
  void on_hover_status_change(std::move_only_function<void(bool)> callback) override;
  void on_input(std::move_only_function<DispatchEventResult(PlatformInput)> callback) override;
  void on_should_close(std::move_only_function<bool()> callback) override;
  void on_hit_test_window_control(std::move_only_function<std::optional<uint8_t>()> callback) override;
  void on_move_tab_to_new_window(std::move_only_function<void()> callback) override;
  void on_merge_all_windows(std::move_only_function<void()> callback) override;
  void on_select_next_tab(std::move_only_function<void()> callback) override;
  void on_select_previous_tab(std::move_only_function<void()> callback) override;
  void on_toggle_tab_bar(std::move_only_function<void()> callback) override;

  void draw(const Scene& scene) override;

  std::unique_ptr<PlatformInputHandler> take_input_handler() override;
  void set_input_handler(std::unique_ptr<PlatformInputHandler> handler) override;
  void set_input_passthrough(std::optional<Bounds<Pixels>> region, std::vector<Bounds<Pixels>> blocking) override;

  std::optional<scheduler::OneshotReceiver<size_t>> prompt(PromptLevel, std::string_view,
                                                           std::optional<std::string_view>,
                                                           std::span<const PromptButton>) override {
    return std::nullopt;
  }

 private:
  SdlWindow(std::shared_ptr<SdlWindowState> state, std::shared_ptr<SdlDisplay> display)
      : state_(std::move(state)), display_(std::move(display)) {}

  util::Result<void> create_context();
  bool make_current() const;
  RgbaImage read_back(Size<DevicePixels> size) const;

  std::shared_ptr<SdlWindowState> state_;
  std::shared_ptr<SdlDisplay> display_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GlApi gl_;
  GlCapabilities caps_;
  std::unique_ptr<GlRenderer> renderer_;
  bool capture_frames_ = false;
  std::optional<RgbaImage> last_frame_;
  size_t frames_drawn_ = 0;
};

// The window's bounds measured from its display's top-left corner.
Bounds<Pixels> window_bounds_on_display(SDL_Window* window);
// The content size in window coordinates and the device-pixel scale.
std::pair<Size<Pixels>, float> window_size_and_scale(SDL_Window* window);

}  // namespace duve::linux_platform
