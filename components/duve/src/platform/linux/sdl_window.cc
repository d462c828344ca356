#include "platform/linux/sdl_window.h"

#include <cmath>
#include <cstring>

#include "duve/input.h"
#include "platform/linux/display_scale.h"
#include "platform/linux/sdl_display.h"
#include "platform/linux/window_callback.h"
#include "util/log.h"

namespace duve::linux_platform {
namespace {

// SDL window coordinates to logical pixels and back.
Pixels pixels(int value) { return px(static_cast<float>(value) / content_scale()); }
int window_units(Pixels value) { return static_cast<int>(std::lround(value.value * content_scale())); }

// Runs `job` on the main thread after the current call has returned, when
// the window still exists.
void defer(const std::shared_ptr<SdlWindowState>& state, std::move_only_function<void(SDL_Window*)> job) {
  std::weak_ptr<SdlWindowState> weak = state;
  auto task = [weak, job = std::move(job)]() mutable {
    auto state = weak.lock();
    if (state && state->window) job(state->window);
  };
  state->executor.spawn(std::move(task)).detach();
}

}  // namespace

Bounds<Pixels> window_bounds_on_display(SDL_Window* window) {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  SDL_Rect display{};
  int index = SDL_GetWindowDisplayIndex(window);
  if (index >= 0 && SDL_GetDisplayBounds(index, &display) == 0) {
    x -= display.x;
    y -= display.y;
  }
  return {{pixels(x), pixels(y)}, {pixels(w), pixels(h)}};
}

std::pair<Size<Pixels>, float> window_size_and_scale(SDL_Window* window) {
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  float ratio = w > 0 && dw > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f;
  return {{pixels(w), pixels(h)}, ratio * content_scale()};
}

util::Result<std::unique_ptr<SdlWindow>> SdlWindow::create(AnyWindowHandle handle, const WindowParams& params,
                                                           std::shared_ptr<SdlDisplay> display,
                                                           scheduler::ForegroundExecutor executor,
                                                           std::shared_ptr<InstanceBufferPool> pool) {
  scheduler::Duration period = display ? display->refresh_period() : refresh_period(0);
  auto state = std::make_shared<SdlWindowState>(handle, std::move(executor), period);
  std::unique_ptr<SdlWindow> window(new SdlWindow(state, display));

  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (params.is_resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!params.titlebar) flags |= SDL_WINDOW_BORDERLESS;
  if (params.kind == WindowKind::PopUp) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
  if (params.kind == WindowKind::Floating) flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_UTILITY;
  Point<Pixels> origin = display ? display->origin() : Point<Pixels>{};
  int x = window_units(origin.x + params.bounds.origin.x);
  int y = window_units(origin.y + params.bounds.origin.y);
  int w = std::max(1, window_units(params.bounds.size.width));
  int h = std::max(1, window_units(params.bounds.size.height));
  std::string title = params.titlebar && params.titlebar->title ? std::string(params.titlebar->title->view()) : "";

  window->window_ = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
  if (!window->window_) return util::fail(fmt::format("failed to create the window: {}", SDL_GetError()));
  state->window = window->window_;
  state->owner = window.get();
  state->window_id = SDL_GetWindowID(window->window_);
  if (params.window_min_size) {
    SDL_SetWindowMinimumSize(window->window_, window_units(params.window_min_size->width),
                             window_units(params.window_min_size->height));
  }

  QZ_TRY_CONTEXT(window->create_context(), "creating the window's OpenGL context");
  auto renderer = GlRenderer::create(window->gl_, window->caps_, std::move(pool));
  if (!renderer) return util::fail(renderer.error().context("creating the window's renderer"));
  window->renderer_ = std::move(*renderer);

  if (params.show) {
    SDL_ShowWindow(window->window_);
    if (params.focus) SDL_RaiseWindow(window->window_);
  }
  return window;
}

util::Result<void> SdlWindow::create_context() {
  struct Attempt {
    GlFlavor flavor;
    int profile, major, minor;
  };
  const Attempt attempts[] = {{GlFlavor::Core33, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
                              {GlFlavor::Es30, SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
  std::string errors;
  for (const Attempt& attempt : attempts) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      errors += fmt::format("{}{}", errors.empty() ? "" : "; ", SDL_GetError());
      continue;
    }
    auto gl = GlApi::load([](const char* name) { return SDL_GL_GetProcAddress(name); });
    if (!gl) {
      SDL_GL_DeleteContext(context_);
      context_ = nullptr;
      errors += fmt::format("{}{}", errors.empty() ? "" : "; ", gl.error().to_string());
      continue;
    }
    gl_ = *gl;
    caps_ = gl_.query_capabilities(attempt.flavor);
    // Frames are paced by the frame clock; a blocking swap would stall the
    // loop that also serves every other window and task.
    SDL_GL_SetSwapInterval(0);
    return {};
  }
  return util::fail(errors);
}

SdlWindow::~SdlWindow() {
  std::unique_ptr<PlatformInputHandler> handler;
  {
    std::lock_guard lock(state_->mutex);
    state_->window = nullptr;
    state_->owner = nullptr;
    state_->clock.stop();
    handler = state_->input_method.take_input_handler();
  }
  if (context_) {
    make_current();
    renderer_.reset();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
}

bool SdlWindow::make_current() const {
  if (SDL_GL_MakeCurrent(window_, context_) == 0) return true;
  QZ_ERROR("failed to make the window's OpenGL context current: {}", SDL_GetError());
  return false;
}

WindowBounds SdlWindow::window_bounds() {
  uint32_t flags = SDL_GetWindowFlags(window_);
  if (flags & SDL_WINDOW_FULLSCREEN) return WindowBounds::fullscreen(state_->fullscreen_restore_bounds);
  return WindowBounds::windowed(window_bounds_on_display(window_));
}

std::shared_ptr<PlatformDisplay> SdlWindow::display() {
  int index = SDL_GetWindowDisplayIndex(window_);
  if (index < 0) return display_;
  return SdlDisplay::find_by_id(static_cast<DisplayId>(index));
}

Point<Pixels> SdlWindow::mouse_position() { return state_->mouse_position; }
KeyModifiers SdlWindow::modifiers() { return state_->modifiers; }
bool SdlWindow::capslock() { return state_->capslock; }
Size<Pixels> SdlWindow::content_size() { return window_size_and_scale(window_).first; }
float SdlWindow::scale_factor() { return window_size_and_scale(window_).second; }
bool SdlWindow::is_active() { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
bool SdlWindow::is_hovered() { return state_->hovered; }

WindowBackgroundAppearance SdlWindow::background_appearance() {
  std::lock_guard lock(state_->mutex);
  return state_->background;
}

void SdlWindow::set_background_appearance(WindowBackgroundAppearance appearance) {
  {
    std::lock_guard lock(state_->mutex);
    state_->background = appearance;
  }
  renderer_->set_opaque(appearance == WindowBackgroundAppearance::Opaque);
}

void SdlWindow::zoom() {
  defer(state_, [](SDL_Window* window) {
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) {
      SDL_RestoreWindow(window);
    } else {
      SDL_MaximizeWindow(window);
    }
  });
}

void SdlWindow::toggle_fullscreen() {
  std::weak_ptr<SdlWindowState> weak = state_;
  defer(state_, [weak](SDL_Window* window) {
    bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!fullscreen) {
      if (auto state = weak.lock()) state->fullscreen_restore_bounds = window_bounds_on_display(window);
    }
    if (SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      QZ_ERROR("failed to toggle full screen: {}", SDL_GetError());
    }
  });
}

void SdlWindow::set_app_id(std::string_view) {
  // The X11 class of every window is the application's, set once through
  // SDL_HINT_APP_NAME before the video subsystem starts.
}

void SdlWindow::activate() {
  defer(state_, [](SDL_Window* window) {
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
  });
}

void SdlWindow::set_title(std::string_view title) { SDL_SetWindowTitle(window_, std::string(title).c_str()); }

void SdlWindow::on_close(std::move_only_function<void()> callback) {
  store_callback(state_->mutex, state_->close, std::move(callback));
}
void SdlWindow::on_request_frame(std::move_only_function<void(RequestFrameOptions)> callback) {
  store_callback(state_->mutex, state_->request_frame, std::move(callback));
}
void SdlWindow::on_resize(std::move_only_function<void(Size<Pixels>, float)> callback) {
  store_callback(state_->mutex, state_->resize, std::move(callback));
}
void SdlWindow::on_moved(std::move_only_function<void()> callback) {
  store_callback(state_->mutex, state_->moved, std::move(callback));
}
void SdlWindow::on_appearance_changed(std::move_only_function<void()> callback) {
  store_callback(state_->mutex, state_->appearance_changed, std::move(callback));
}
void SdlWindow::on_active_status_change(std::move_only_function<void(bool)> callback) {
  store_callback(state_->mutex, state_->active_status_change, std::move(callback));
}
void SdlWindow::on_hover_status_change(std::move_only_function<void(bool)> callback) {
  store_callback(state_->mutex, state_->hover_status_change, std::move(callback));
}
void SdlWindow::on_input(std::move_only_function<DispatchEventResult(PlatformInput)> callback) {
  store_callback(state_->mutex, state_->input, std::move(callback));
}
void SdlWindow::on_should_close(std::move_only_function<bool()> callback) {
  store_callback(state_->mutex, state_->should_close, std::move(callback));
}
void SdlWindow::on_hit_test_window_control(std::move_only_function<std::optional<uint8_t>()> callback) {
  store_callback(state_->mutex, state_->hit_test_window_control, std::move(callback));
}
void SdlWindow::on_move_tab_to_new_window(std::move_only_function<void()> callback) {
  store_callback(state_->mutex, state_->move_tab_to_new_window, std::move(callback));
}
void SdlWindow::on_merge_all_windows(std::move_only_function<void()> callback) {
  store_callback(state_->mutex, state_->merge_all_windows, std::move(callback));
}
void SdlWindow::on_select_next_tab(std::move_only_function<void()> callback) {
  store_callback(state_->mutex, state_->select_next_tab, std::move(callback));
}
void SdlWindow::on_select_previous_tab(std::move_only_function<void()> callback) {
  store_callback(state_->mutex, state_->select_previous_tab, std::move(callback));
}
void SdlWindow::on_toggle_tab_bar(std::move_only_function<void()> callback) {
  store_callback(state_->mutex, state_->toggle_tab_bar, std::move(callback));
}

void SdlWindow::draw(const Scene& scene) {
  if (!make_current()) return;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  Size<DevicePixels> size{device_px(dw), device_px(dh)};
  renderer_->update_drawable_size(size);
  if (!renderer_->draw(scene)) return;
  ++frames_drawn_;
  if (capture_frames_ && dw > 0 && dh > 0) last_frame_ = read_back(size);
  SDL_GL_SwapWindow(window_);
}

RgbaImage SdlWindow::read_back(Size<DevicePixels> size) const {
  RgbaImage image{size.width.value, size.height.value, {}};
  size_t row = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t> flipped(row * static_cast<size_t>(image.height));
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.ReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  // GL's rows run bottom to top.
  image.pixels.resize(flipped.size());
  for (int32_t y = 0; y < image.height; ++y) {
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * row,
                flipped.data() + static_cast<size_t>(image.height - 1 - y) * row, row);
  }
  return image;
}

std::unique_ptr<PlatformInputHandler> SdlWindow::take_input_handler() {
  return state_->input_method.take_input_handler();
}

void SdlWindow::set_input_handler(std::unique_ptr<PlatformInputHandler> handler) {
  state_->input_method.set_input_handler(std::move(handler));
}

void SdlWindow::set_input_passthrough(std::optional<Bounds<Pixels>>, std::vector<Bounds<Pixels>>) {
  // No native views sit below the framework's content on this platform.
}

}  // namespace duve::linux_platform
