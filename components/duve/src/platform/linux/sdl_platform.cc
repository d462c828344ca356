#include "platform/linux/sdl_platform.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>

#include "duve/platform/linux/text_system.h"
#include "duve/style.h"
#include "platform/linux/display_scale.h"
#include "platform/linux/png_writer.h"
#include "platform/linux/portal_appearance.h"
#include "platform/linux/sdl_display.h"
#include "platform/linux/secret_service_keychain.h"
#include "platform/linux/window_callback.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_resources.h"
#include "platform/linux/xkb_keyboard.h"
#include "platform/linux/xkb_rule_names.h"
#include "scheduler/channel.h"
#include "util/log.h"
#include "util/result_ext.h"

namespace duve::linux_platform {
namespace {

// Ticks without a new frame after which a frame counts as settled.
constexpr int kSettledTicks = 3;
// A screenshot is taken of whatever was drawn last by then.
constexpr auto kCaptureTimeout = std::chrono::seconds(10);

bool on_driver(std::string_view name) {
  return SDL_GetCurrentVideoDriver() && std::string_view(SDL_GetCurrentVideoDriver()) == name;
}

bool on_x11() { return SDL_GetCurrentVideoDriver() && std::string_view(SDL_GetCurrentVideoDriver()) == "x11"; }

XkbRuleNames default_rule_names() {
  auto env = [](const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return std::string(value && *value ? value : fallback);
  };
  return XkbRuleNames{env("XKB_DEFAULT_RULES", "evdev"), env("XKB_DEFAULT_MODEL", "pc105"),
                      env("XKB_DEFAULT_LAYOUT", "us"), env("XKB_DEFAULT_VARIANT", ""),
                      env("XKB_DEFAULT_OPTIONS", "")};
}

// The keymap the user types with: the X server's when there is one.
std::unique_ptr<XkbKeyboard> load_keyboard() {
  XkbRuleNames names = default_rule_names();
  if (on_x11()) {
    if (auto server = read_server_rule_names("")) {
      names = *server;
    } else {
      QZ_WARN("reading the X server's keyboard layout: {}", server.error().to_string());
    }
  }
  auto keyboard = XkbKeyboard::from_names(names);
  if (keyboard) return std::move(*keyboard);
  QZ_ERROR("compiling the keyboard layout {}: {}", names.layout, keyboard.error().to_string());
  return nullptr;
}

SDL_SystemCursor system_cursor(CursorStyle style) {
  switch (style) {
    case CursorStyle::IBeam:
    case CursorStyle::IBeamCursorForVerticalLayout:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorStyle::Crosshair:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorStyle::ClosedHand:
    case CursorStyle::OpenHand:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorStyle::PointingHand:
    case CursorStyle::DragLink:
    case CursorStyle::DragCopy:
      return SDL_SYSTEM_CURSOR_HAND;
    case CursorStyle::ResizeLeft:
    case CursorStyle::ResizeRight:
    case CursorStyle::ResizeLeftRight:
    case CursorStyle::ResizeColumn:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorStyle::ResizeUp:
    case CursorStyle::ResizeDown:
    case CursorStyle::ResizeUpDown:
    case CursorStyle::ResizeRow:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorStyle::ResizeUpLeftDownRight:
      return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorStyle::ResizeUpRightDownLeft:
      return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorStyle::OperationNotAllowed:
      return SDL_SYSTEM_CURSOR_NO;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}

}  // namespace

util::Result<std::shared_ptr<SdlPlatform>> SdlPlatform::create() {
  SDL_SetHint(SDL_HINT_APP_NAME, "Velmora");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Compositions longer than SDL's fixed event buffer arrive whole.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return util::fail(fmt::format("failed to start SDL's video subsystem: {}", SDL_GetError()));
  }
  // Keeps the GL library loaded for the process rather than for as long as
  // some GL window is open.
  if (SDL_GL_LoadLibrary(nullptr) != 0) QZ_WARN("no OpenGL library for SDL windows: {}", SDL_GetError());
  // Typed text always comes through the input method's events.
  SDL_StartTextInput();
  std::shared_ptr<SdlPlatform> platform(new SdlPlatform());
  platform->wake_event_ = SDL_RegisterEvents(1);
  if (platform->wake_event_ == static_cast<uint32_t>(-1)) return util::fail("SDL has no user events left");
  platform->start_wake_watcher();
  platform->start_following_scale(platform);
  platform->start_following_appearance(platform);
  return platform;
}

SdlPlatform::SdlPlatform()
    : dispatcher_(std::make_shared<scheduler::LinuxDispatcher>()),
      background_(scheduler::BackgroundExecutor::over(dispatcher_)),
      foreground_(scheduler::ForegroundExecutor::over(dispatcher_)),
      text_system_(std::make_shared<LinuxTextSystem>()),
      layouts_(KeyboardLayout{"us", "English (US)"}),
      keychain_(std::make_shared<SecretServiceKeychain>()) {
  keyboard_ = load_keyboard();
  if (keyboard_) layouts_.layout_changed(keyboard_->layout(0));
  translator_.set_keyboard(keyboard_.get());
  // Typed text comes from key downs until an input-method layer takes over.
  SDL_StopTextInput();
  if (on_x11()) {
    auto clipboard = X11Clipboard::connect();
    if (clipboard) {
      x11_clipboard_ = std::move(*clipboard);
    } else {
      QZ_WARN("the X11 clipboard is unavailable, copying stays inside the application: {}",
              clipboard.error().to_string());
    }
  }
}

SdlPlatform::~SdlPlatform() {
  appearance_watcher_.reset();
  resource_watcher_.reset();
  stop_wake_watcher();
  for (auto& [style, cursor] : cursors_) SDL_FreeCursor(cursor);
  if (icon_) SDL_FreeSurface(icon_);
  // SDL itself stays up until the process ends: closing its display would
  // unload the GL driver, which keeps allocations for the life of the
  // process, and a later platform reuses the running video subsystem.
}

// ---- waking the loop for main-thread tasks

void SdlPlatform::start_wake_watcher() {
  wake_stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  int queue_fd = dispatcher_->main_queue_fd();
  wake_watcher_ = std::thread([this, queue_fd] {
    for (;;) {
      pollfd fds[2] = {{queue_fd, POLLIN, 0}, {wake_stop_fd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        QZ_ERROR("waiting for main-thread tasks: {}", std::strerror(errno));
        return;
      }
      if (fds[1].revents) return;
      // One wake-up per batch: the queue's fd stays readable until the main
      // thread drains it, so wait for that before polling again.
      std::unique_lock lock(wake_mutex_);
      if (wake_stopping_) return;
      SDL_Event event{};
      event.type = wake_event_;
      if (SDL_PushEvent(&event) <= 0) {
        // A full event queue: try again once the loop has read some.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      wake_pending_ = true;
      wake_drained_.wait(lock, [&] { return !wake_pending_ || wake_stopping_; });
      if (wake_stopping_) return;
    }
  });
}

void SdlPlatform::stop_wake_watcher() {
  {
    std::lock_guard lock(wake_mutex_);
    wake_stopping_ = true;
  }
  wake_drained_.notify_all();
  uint64_t one = 1;
  if (wake_stop_fd_ >= 0) (void)!::write(wake_stop_fd_, &one, sizeof one);
  if (wake_watcher_.joinable()) wake_watcher_.join();
  if (wake_stop_fd_ >= 0) ::close(wake_stop_fd_);
  wake_stop_fd_ = -1;
}

// ---- the run loop

void SdlPlatform::run(std::move_only_function<void()> on_launch) {
  if (on_launch) on_launch();
  while (!quitting_) pump();
  quit_callback_.call();
  // What was copied outlives the program where a clipboard manager runs.
  if (x11_clipboard_) (void)x11_clipboard_->hand_over_to_manager();
}

void SdlPlatform::pump(std::optional<scheduler::Duration> max_wait) {
  std::optional<scheduler::Duration> wait = max_wait;
  if (auto next = next_frame_tick()) {
    scheduler::Duration until = std::max(scheduler::Duration(0), *next - scheduler::monotonic_now());
    wait = wait ? std::min(*wait, until) : until;
  }
  int timeout = -1;
  if (wait) {
    int64_t ms = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
    timeout = static_cast<int>(std::min<int64_t>(ms, 1000));
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout)) {
    handle_event(event);
    while (!quitting_ && SDL_PollEvent(&event)) handle_event(event);
  }
  if (!quitting_) tick_frames();
}

void SdlPlatform::quit() {
  // Never inside the caller's stack: the loop ends after this iteration.
  auto stop = [this] { quitting_ = true; };
  foreground_.spawn(std::move(stop)).detach();
}

std::optional<scheduler::Instant> SdlPlatform::next_frame_tick() {
  std::optional<scheduler::Instant> next;
  for (auto& [id, weak] : windows_) {
    auto state = weak.lock();
    if (!state || !state->window) continue;
    if (auto tick = state->clock.next_tick(); tick && (!next || *tick < *next)) next = tick;
  }
  return next;
}

void SdlPlatform::tick_frames() {
  scheduler::Instant now = scheduler::monotonic_now();
  std::vector<std::shared_ptr<SdlWindowState>> due;
  for (auto it = windows_.begin(); it != windows_.end();) {
    auto state = it->second.lock();
    if (!state || !state->window) {
      it = windows_.erase(it);
      continue;
    }
    if (state->clock.take_tick(now)) due.push_back(std::move(state));
    ++it;
  }
  for (auto& state : due) call_out(state->mutex, state->request_frame, RequestFrameOptions{});
  if (capture_path_ && !due.empty()) check_capture();
}

std::shared_ptr<SdlWindowState> SdlPlatform::find_state(uint32_t sdl_window_id) {
  auto it = windows_.find(sdl_window_id);
  if (it == windows_.end()) return nullptr;
  auto state = it->second.lock();
  return state && state->window ? state : nullptr;
}

std::vector<std::shared_ptr<SdlWindowState>> SdlPlatform::open_window_states() {
  std::vector<std::shared_ptr<SdlWindowState>> states;
  for (auto& [id, weak] : windows_) {
    if (auto state = weak.lock(); state && state->window) states.push_back(std::move(state));
  }
  return states;
}

SdlWindow* SdlPlatform::window_by_sdl_id(uint32_t id) {
  auto state = find_state(id);
  return state ? state->owner : nullptr;
}

void SdlPlatform::handle_event(const SDL_Event& event) {
  if (event.type == wake_event_) {
    dispatcher_->run_main_queue();
    {
      std::lock_guard lock(wake_mutex_);
      wake_pending_ = false;
    }
    wake_drained_.notify_all();
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      quit();
      return;
    case SDL_KEYMAPCHANGED:
      reload_keyboard();
      return;
    case SDL_WINDOWEVENT:
      if (auto state = find_state(event.window.windowID)) handle_window_event(state, event.window);
      return;
    case SDL_TEXTEDITING:
      if (auto state = find_state(event.edit.windowID)) {
        state->input_method.text_editing({event.edit.text, event.edit.start, event.edit.length});
        place_candidate_window(*state);
      }
      return;
    case SDL_TEXTEDITING_EXT:
      if (auto state = find_state(event.editExt.windowID)) {
        state->input_method.text_editing(
            {event.editExt.text ? event.editExt.text : "", event.editExt.start, event.editExt.length});
        place_candidate_window(*state);
      }
      SDL_free(event.editExt.text);
      return;
    case SDL_TEXTINPUT:
      if (auto state = find_state(event.text.windowID)) state->input_method.text_input(event.text.text);
      return;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
      handle_drop(event.drop);
      return;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // All of these carry the window id at the same place.
      if (auto state = find_state(event.window.windowID)) handle_input(state, event);
      return;
    }
    default:
      return;
  }
}

void SdlPlatform::place_candidate_window(SdlWindowState& state) {
  std::optional<Bounds<Pixels>> bounds = state.input_method.candidate_bounds();
  if (!bounds) return;
  auto units = [](Pixels value) { return static_cast<int>(std::lround(value.value * content_scale())); };
  SDL_Rect rect{units(bounds->origin.x), units(bounds->origin.y), units(bounds->size.width),
                units(bounds->size.height)};
  SDL_SetTextInputRect(&rect);
}

void SdlPlatform::handle_drop(const SDL_DropEvent& event) {
  auto state = find_state(event.windowID);
  if (state) {
    if (event.type == SDL_DROPBEGIN) state->file_drop.begin();
    if (event.type == SDL_DROPFILE && event.file) state->file_drop.file(event.file);
    if (event.type == SDL_DROPCOMPLETE) {
      (void)state->file_drop.complete(state->mouse_position, [&](PlatformInput input) {
        return call_out(state->mutex, state->input, std::move(input)).has_value();
      });
    }
  }
  SDL_free(event.file);
}

void SdlPlatform::handle_input(const std::shared_ptr<SdlWindowState>& state, const SDL_Event& event) {
  std::optional<PlatformInput> input = translator_.translate(event);
  if (!input) return;
  state->mouse_position = translator_.mouse_position();
  if (auto* changed = std::get_if<ModifiersChangedEvent>(&*input)) {
    state->modifiers = changed->modifiers;
    state->capslock = changed->capslock;
  } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    state->modifiers = modifiers_from_sdl(event.key.keysym.mod);
    state->capslock = (event.key.keysym.mod & KMOD_CAPS) != 0;
  }
  InputMethod::Deliver deliver = [&](PlatformInput input) {
    return call_out(state->mutex, state->input, std::move(input));
  };
  // Keys and clicks pass the input method first: it keeps keys while text is
  // marked and types what a key produces when no binding took it.
  if (auto* down = std::get_if<KeyDownEvent>(&*input)) {
    state->input_method.key_down(*down, deliver);
    return;
  }
  if (std::holds_alternative<KeyUpEvent>(*input)) state->input_method.key_up();
  if (std::holds_alternative<MouseDownEvent>(*input) && state->input_method.mouse_down()) SDL_ClearComposition();
  deliver(std::move(*input));
}

void SdlPlatform::handle_window_event(const std::shared_ptr<SdlWindowState>& state, const SDL_WindowEvent& event) {
  auto refresh_size = [&] { report_size(state); };
  auto start_clock = [&] {
    int index = SDL_GetWindowDisplayIndex(state->window);
    if (auto display = SdlDisplay::find_by_id(index < 0 ? 0 : static_cast<DisplayId>(index))) {
      state->clock.set_period(display->refresh_period());
    }
    state->clock.start(scheduler::monotonic_now());
  };
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      state->visible = true;
      state->minimized = false;
      start_clock();
      return;
    case SDL_WINDOWEVENT_EXPOSED:
      // The window system lost the pixels: present the last frame again.
      if (!state->clock.running() && !state->minimized) start_clock();
      call_out(state->mutex, state->request_frame, RequestFrameOptions{.require_presentation = true});
      return;
    case SDL_WINDOWEVENT_HIDDEN:
      state->visible = false;
      state->clock.stop();
      return;
    case SDL_WINDOWEVENT_MINIMIZED:
      state->minimized = true;
      state->clock.stop();
      return;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      if (state->clock.running()) start_clock();
      call_out(state->mutex, state->moved);
      refresh_size();
      return;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      refresh_size();
      return;
    case SDL_WINDOWEVENT_ENTER:
      state->hovered = true;
      call_out(state->mutex, state->hover_status_change, true);
      return;
    case SDL_WINDOWEVENT_LEAVE: {
      state->hovered = false;
      call_out(state->mutex, state->hover_status_change, false);
      MouseExitEvent exit{state->mouse_position, std::nullopt, state->modifiers};
      call_out(state->mutex, state->input, PlatformInput(exit));
      return;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      bool active = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      state->focused = active;
      if (active) {
        focused_ = state->handle;
      } else if (focused_ == state->handle) {
        focused_.reset();
      }
      // After the window system's notification has been handled.
      std::weak_ptr<SdlWindowState> weak = state;
      auto report = [weak, active] {
        if (auto state = weak.lock(); state && state->window) {
          call_out(state->mutex, state->active_status_change, active);
        }
      };
      foreground_.spawn(std::move(report)).detach();
      return;
    }
    case SDL_WINDOWEVENT_CLOSE: {
      std::optional<bool> allowed = call_out(state->mutex, state->should_close);
      if (allowed.value_or(true)) {
        if (auto close = take_callback(state->mutex, state->close)) close();
      }
      return;
    }
    default:
      return;
  }
}

void SdlPlatform::report_size(const std::shared_ptr<SdlWindowState>& state) {
  auto [size, scale] = window_size_and_scale(state->window);
  auto report = std::make_pair(size, scale);
  if (state->last_reported_resize == report) return;
  {
    std::lock_guard lock(state->mutex);
    if (!state->resize) return;
  }
  state->last_reported_resize = report;
  call_out(state->mutex, state->resize, size, scale);
}

// ---- the desktop's scale

void SdlPlatform::start_following_scale(std::weak_ptr<SdlPlatform> self) {
  // Wayland scales windows itself: SDL's drawable-to-window ratio stands.
  if (on_driver("wayland")) {
    set_content_scale(1.0f);
    return;
  }
  ScaleSources sources = scale_sources_from_environment();
  if (on_x11()) {
    // The watcher's thread reports; a main-thread task applies.
    auto [sender, receiver] = scheduler::unbounded<float>();
    auto changed = [sender = std::move(sender)](std::optional<std::string> resources) mutable {
      ScaleSources sources = scale_sources_from_environment();
      sources.resources = std::move(resources);
      sender.send_now(choose_content_scale(sources));
    };
    auto follow = [self, receiver = std::move(receiver)]() mutable -> scheduler::Task<void> {
      while (std::optional<float> scale = co_await receiver.recv()) {
        if (auto platform = self.lock()) platform->apply_content_scale(*scale);
      }
    };
    scale_follower_ = foreground_.spawn(std::move(follow));
    auto watcher = X11ResourceWatcher::connect("", std::move(changed));
    if (watcher) {
      resource_watcher_ = std::move(*watcher);
      sources.resources = resource_watcher_->initial();
    } else {
      QZ_WARN("not following the desktop's scale: {}", watcher.error().to_string());
    }
  }
  set_content_scale(choose_content_scale(sources));
  QZ_DEBUG("content scale {}", content_scale());
}

void SdlPlatform::apply_content_scale(float scale) {
  float old = content_scale();
  if (scale == old) return;
  QZ_INFO("the desktop's scale changed from {} to {}", old, scale);
  set_content_scale(scale);
  for (auto& state : open_window_states()) {
    uint32_t flags = SDL_GetWindowFlags(state->window);
    if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) {
      int w = 0, h = 0;
      SDL_GetWindowSize(state->window, &w, &h);
      SDL_SetWindowSize(state->window, std::max(1, static_cast<int>(std::lround(w * scale / old))),
                        std::max(1, static_cast<int>(std::lround(h * scale / old))));
    }
    // Glyphs are rasterised again at the new scale.
    report_size(state);
    call_out(state->mutex, state->request_frame, RequestFrameOptions{.force_render = true});
  }
}

// ---- the desktop's light or dark preference

void SdlPlatform::start_following_appearance(std::weak_ptr<SdlPlatform> self) {
  // The watcher's thread reports; a main-thread task applies.
  auto [sender, receiver] = scheduler::unbounded<WindowAppearance>();
  auto changed = [sender = std::move(sender)](WindowAppearance appearance) mutable { sender.send_now(appearance); };
  auto follow = [self, receiver = std::move(receiver)]() mutable -> scheduler::Task<void> {
    while (std::optional<WindowAppearance> appearance = co_await receiver.recv()) {
      if (auto platform = self.lock()) platform->apply_appearance(*appearance);
    }
  };
  appearance_follower_ = foreground_.spawn(std::move(follow));
  auto watcher = PortalAppearanceWatcher::connect(std::move(changed));
  if (!watcher) {
    QZ_DEBUG("no desktop portal for the colour scheme, staying light: {}", watcher.error().to_string());
    return;
  }
  appearance_watcher_ = std::move(*watcher);
  appearance_ = appearance_watcher_->initial();
}

void SdlPlatform::apply_appearance(WindowAppearance appearance) {
  if (appearance == appearance_) return;
  appearance_ = appearance;
  for (auto& state : open_window_states()) {
    state->appearance = appearance;
    call_out(state->mutex, state->appearance_changed);
  }
}

// ---- frames captured as screenshots

void SdlPlatform::capture_first_settled_frame(std::filesystem::path path) {
  capture_path_ = std::move(path);
  capture_deadline_ = scheduler::monotonic_now() + kCaptureTimeout;
  for (auto& [id, weak] : windows_) {
    if (auto state = weak.lock(); state && state->owner) state->owner->set_capture_frames(true);
  }
}

void SdlPlatform::check_capture() {
  SdlWindow* window = nullptr;
  for (auto& [id, weak] : windows_) {
    if (auto state = weak.lock(); state && state->owner) {
      window = state->owner;
      break;
    }
  }
  if (!window) return;
  size_t drawn = window->frames_drawn();
  bool timed_out = scheduler::monotonic_now() >= *capture_deadline_;
  if (drawn == 0 || drawn != capture_seen_frames_) {
    capture_seen_frames_ = drawn;
    capture_quiet_ticks_ = 0;
    if (!timed_out) return;
  }
  if (++capture_quiet_ticks_ < kSettledTicks && !timed_out) return;
  if (window->last_frame()) {
    capture_result_ = write_png(*capture_path_, *window->last_frame());
  } else {
    capture_result_ = util::fail("no frame was drawn");
  }
  capture_path_.reset();
  quit();
}

// ---- windows and displays

std::vector<std::shared_ptr<PlatformDisplay>> SdlPlatform::displays() { return SdlDisplay::all(); }

std::shared_ptr<PlatformDisplay> SdlPlatform::primary_display() { return SdlDisplay::primary(); }

std::optional<AnyWindowHandle> SdlPlatform::active_window() { return focused_; }

util::Result<std::unique_ptr<PlatformWindow>> SdlPlatform::open_window(AnyWindowHandle handle, WindowParams params) {
  std::shared_ptr<SdlDisplay> display;
  if (params.display_id) display = SdlDisplay::find_by_id(*params.display_id);
  if (!display) display = SdlDisplay::primary();
  auto window = QZ_TRY(SdlWindow::create(handle, params, display, foreground_, pool_));
  uint32_t id = window->state()->window_id;
  windows_[id] = window->state();
  window->state()->appearance = appearance_;
  window->set_capture_frames(capture_path_.has_value());
  apply_icon_and_badge(window->state()->window);
  return std::unique_ptr<PlatformWindow>(std::move(window));
}

void SdlPlatform::activate(bool) {
  for (auto& [id, weak] : windows_) {
    if (auto state = weak.lock(); state && state->window) {
      SDL_RaiseWindow(state->window);
      return;
    }
  }
}

void SdlPlatform::set_cursor_style(uint8_t style) {
  if (cursor_style_ == style) return;
  cursor_style_ = style;
  auto kind = static_cast<CursorStyle>(style);
  if (kind == CursorStyle::None) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_ShowCursor(SDL_ENABLE);
  SDL_SystemCursor id = system_cursor(kind);
  auto& cursor = cursors_[static_cast<uint8_t>(id)];
  if (!cursor) cursor = SDL_CreateSystemCursor(id);
  if (cursor) SDL_SetCursor(cursor);
}

void SdlPlatform::reload_keyboard() {
  auto keyboard = load_keyboard();
  if (!keyboard) return;
  KeyboardLayout layout = keyboard->layout(0);
  translator_.set_keyboard(keyboard.get());
  keyboard_ = std::move(keyboard);
  if (layout.id != layouts_.layout().id) layouts_.layout_changed(std::move(layout));
}

// ---- clipboard

std::optional<ClipboardItem> SdlPlatform::read_from_clipboard() {
  return x11_clipboard_ ? x11_clipboard_->read() : memory_clipboard_.read();
}

void SdlPlatform::write_to_clipboard(ClipboardItem item) {
  if (!x11_clipboard_) return memory_clipboard_.write(std::move(item));
  util::log_err(x11_clipboard_->write(std::move(item)));
}

bool SdlPlatform::clipboard_has_text() {
  return x11_clipboard_ ? x11_clipboard_->has_text() : memory_clipboard_.has_text();
}

bool SdlPlatform::clipboard_has_image() {
  return x11_clipboard_ ? x11_clipboard_->has_image() : memory_clipboard_.has_image();
}

}  // namespace duve::linux_platform
