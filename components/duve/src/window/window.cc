// A window's construction, its platform callbacks, and the state that
// follows the native window (bounds, appearance, activation).

#include "duve/window.h"

#include <cstdio>

#include "duve/app/window_tabs.h"
#include "duve/input.h"
#include "duve/perf_debug.h"
#include "duve/window/prompts.h"
#include "util/result_ext.h"

namespace duve {
namespace {

constexpr Bounds<Pixels> kFallbackBounds{{px(0), px(0)}, {px(1536), px(864)}};

// New windows cascade 25 pixels from the active one (or the display's
// default place), restarting at the visible area's edge.
WindowBounds default_window_bounds(std::optional<DisplayId> display_id, App& app) {
  std::optional<WindowBounds> active_bounds;
  if (auto active = app.platform()->active_window()) {
    auto bounds = app.update_window(*active, [](Window& w, App&) { return w.platform_window().window_bounds(); });
    if (bounds) active_bounds = *bounds;
  }
  std::shared_ptr<PlatformDisplay> display =
      display_id ? app.find_display(*display_id) : app.platform()->primary_display();
  Bounds<Pixels> visible = display ? display->visible_bounds() : kFallbackBounds;
  WindowBounds base = active_bounds  ? *active_bounds
                      : display      ? WindowBounds::windowed(display->default_bounds())
                                     : WindowBounds::windowed(kFallbackBounds);
  Bounds<Pixels> b = base.restore;
  Point<Pixels> candidate{b.origin.x + px(25), b.origin.y + px(25)};
  bool beyond_bottom = visible.bottom() < candidate.y + b.size.height;
  bool beyond_right = visible.right() < candidate.x + b.size.width;
  Point<Pixels> origin = candidate;
  if (beyond_bottom) origin = {b.origin.x, visible.origin.y};
  if (beyond_right) origin = {visible.origin.x, beyond_bottom ? visible.origin.y : b.origin.y};
  base.restore.origin = origin;
  return base;
}

void log_failure(const util::Result<void>& result, std::source_location caller = std::source_location::current()) {
  if (!result) util::log_error_with_caller(caller, result.error());
}

}  // namespace

PaintQuad fill(Bounds<Pixels> bounds, Background background) { return PaintQuad{bounds, {}, background, {}, {}}; }

PaintQuad outline(Bounds<Pixels> bounds, Hsla border_color, BorderStyle border_style) {
  return PaintQuad{bounds, {}, Background{}, Edges<Pixels>::all(px(1)), border_color, border_style};
}

void InputBurstTracker::record(scheduler::Instant now) {
  instants.push_back(now);
  std::erase_if(instants, [&](scheduler::Instant at) { return at < now && now - at > window_length; });
  size_t threshold =
      static_cast<size_t>(rate) * static_cast<size_t>(
                                      std::chrono::duration_cast<std::chrono::milliseconds>(window_length).count()) /
      1000;
  if (instants.size() >= threshold) sustain_until = now + sustain_length;
}

Window::Window(AnyWindowHandle handle, App& app)
    : handle_(handle),
      invalidator_(std::make_shared<WindowInvalidator>()),
      text_rendering_mode_(app.text_rendering_mode()),
      focus_map_(app.focus_map()),
      layout_engine_(std::in_place),
      rendered_frame_(std::make_unique<Frame>(app.keymap(), app.action_registry())),
      next_frame_(std::make_unique<Frame>(app.keymap(), app.action_registry())),
      next_frame_callbacks_(std::make_shared<std::vector<NextFrameCallback>>()),
      active_(std::make_shared<bool>(false)),
      hovered_(std::make_shared<bool>(false)),
      needs_present_(std::make_shared<bool>(false)),
      burst_tracker_(std::make_shared<InputBurstTracker>()),
      foreground_(app.foreground_executor()),
      background_(app.background_executor()) {}

Window::~Window() = default;

util::Result<std::unique_ptr<Window>> Window::create(AnyWindowHandle handle, WindowOptions options, App& app) {
  WindowBounds bounds = options.window_bounds ? *options.window_bounds : default_window_bounds(options.display_id, app);
  WindowParams params{bounds.restore,
                      std::move(options.titlebar),
                      options.kind,
                      options.is_movable,
                      options.is_resizable,
                      options.is_minimizable,
                      options.focus,
                      options.show,
                      options.display_id,
                      options.window_min_size,
                      std::move(options.tabbing_identifier)};
  auto platform_window = app.platform()->open_window(handle, std::move(params));
  if (!platform_window) return std::unexpected(std::move(platform_window.error()));

  std::unique_ptr<Window> window(new Window(handle, app));
  Window& w = *window;
  w.platform_window_ = std::move(*platform_window);
  PlatformWindow& pw = *w.platform_window_;

  auto& tabs = app.global_mut<SystemWindowTabController>();
  if (!tabs.tab_bar_visible) tabs.tab_bar_visible = pw.tab_bar_visible();
  if (auto tabbed = pw.tabbed_windows()) SystemWindowTabController::add_tab(app, handle.id, std::move(*tabbed));

  if (auto display = pw.display()) w.display_id_ = display->id();
  w.sprite_atlas_ = pw.sprite_atlas();
  w.mouse_position_ = pw.mouse_position();
  w.modifiers_ = pw.modifiers();
  w.capslock_ = pw.capslock();
  w.viewport_size_ = pw.content_size();
  w.scale_factor_ = pw.scale_factor();
  w.appearance_ = pw.appearance();
  w.text_system_ = std::make_unique<WindowTextSystem>(app.text_system());
  *w.active_ = pw.is_active();
  *w.hovered_ = pw.is_hovered();
  w.burst_tracker_->sustain_until = app.foreground_executor().now();

  pw.request_decorations(options.window_decorations.value_or(WindowDecorations::Server));
  pw.set_background_appearance(options.window_background);
  if (bounds.state == WindowBounds::State::Maximized) pw.zoom();
  if (bounds.state == WindowBounds::State::Fullscreen) pw.toggle_fullscreen();

  AsyncWindowContext cx = w.to_async(app);
  WindowId id = handle.id;

  pw.on_close([cx, id] {
    (void)cx.update([](Window& window, App&) { window.remove_window(); });
    if (auto cell = cx.app().app()) {
      if (!(*cell)->is_borrowed()) (*cell)->update([id](App& app) { SystemWindowTabController::remove_tab(app, id); });
    }
  });

  pw.on_request_frame([cx, invalidator = w.invalidator_, active = w.active_, needs_present = w.needs_present_,
                       tracker = w.burst_tracker_, callbacks = w.next_frame_callbacks_,
                       last_throttled = std::optional<scheduler::Instant>()](RequestFrameOptions options) mutable {
    auto now = [&] { return cx.app().foreground_executor().now(); };
    auto thermal = cx.update([](Window&, App& app) { return app.platform()->thermal_state(); });
    if (thermal && *thermal >= 2) {
      scheduler::Instant at = now();
      if (last_throttled && (at < *last_throttled || at - *last_throttled < std::chrono::milliseconds(16))) {
        log_failure(cx.update([](Window& window, App&) { window.platform_window().completed_frame(); }));
        return;
      }
      last_throttled = at;
    }
    std::vector<NextFrameCallback> due = std::exchange(*callbacks, {});
    if (!due.empty()) {
      auto ran = cx.update([&](Window& window, App& app) {
        for (auto& callback : due) callback(window, app);
      });
      if (!ran) {
        util::log_error_with_caller(std::source_location::current(), ran.error());
        // Not lost: they run with the next frame that reaches the window.
        due.insert(due.end(), std::make_move_iterator(callbacks->begin()), std::make_move_iterator(callbacks->end()));
        *callbacks = std::move(due);
      }
    }
    bool present = options.require_presentation || *needs_present || (*active && now() < tracker->sustain_until);
    if (options.force_render || invalidator->dirty) {
      auto started = std::chrono::steady_clock::now();
      log_failure(cx.update([](Window& window, App& app) {
        ElementArena& arena = window.draw(app);
        window.present();
        BorrowGuard guard(arena.flag);
        arena.arena.clear();
      }));
      if (perf_debug::measurements_enabled()) {
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
        std::fprintf(stderr, "frame duration: %.2fms\n", took.count());
      }
    } else if (present) {
      log_failure(cx.update([](Window& window, App&) { window.present(); }));
    }
    log_failure(cx.update([](Window& window, App&) { window.platform_window().completed_frame(); }));
  });

  pw.on_resize([cx](Size<Pixels>, float) {
    log_failure(cx.update([](Window& window, App& app) { window.bounds_changed(app); }));
  });
  pw.on_moved([cx] { log_failure(cx.update([](Window& window, App& app) { window.bounds_changed(app); })); });
  pw.on_appearance_changed(
      [cx] { log_failure(cx.update([](Window& window, App& app) { window.appearance_changed(app); })); });
  pw.on_active_status_change([cx](bool active) {
    log_failure(cx.update([active](Window& window, App& app) {
      *window.active_ = active;
      window.modifiers_ = window.platform_window_->modifiers();
      window.capslock_ = window.platform_window_->capslock();
      window.activation_observers_.call_subscribers(NoKey{},
                                                    [&](WindowListener& observer) { return observer(window, app); });
      window.bounds_changed(app);
      window.refresh();
      SystemWindowTabController::note_active(app, window.id(), app.foreground_executor().now());
    }));
  });
  pw.on_hover_status_change([cx](bool hovered) {
    log_failure(cx.update([hovered](Window& window, App&) {
      *window.hovered_ = hovered;
      window.refresh();
    }));
  });
  pw.on_input([cx](PlatformInput input) {
    auto result = cx.update([&](Window& window, App& app) { return window.dispatch_event(std::move(input), app); });
    if (!result) {
      util::log_error_with_caller(std::source_location::current(), result.error());
      return DispatchEventResult{false, false};
    }
    return *result;
  });
  pw.on_should_close([] { return true; });
  pw.on_hit_test_window_control([cx]() -> std::optional<uint8_t> {
    auto kind = cx.update([](Window& window, App&) -> std::optional<uint8_t> {
      const auto& ids = window.mouse_hit_test_.hitbox_ids;
      for (const auto& [kind, hitbox] : window.rendered_frame_->window_control_hitboxes) {
        if (std::find(ids.begin(), ids.end(), hitbox.id) != ids.end()) return kind;
      }
      return std::nullopt;
    });
    if (!kind) {
      util::log_error_with_caller(std::source_location::current(), kind.error());
      return std::nullopt;
    }
    return *kind;
  });
  pw.on_move_tab_to_new_window([cx, id] {
    log_failure(cx.update([id](Window&, App& app) { SystemWindowTabController::move_tab_to_new_window(app, id); }));
  });
  pw.on_merge_all_windows([cx, id] {
    log_failure(cx.update([id](Window&, App& app) { SystemWindowTabController::merge_all_windows(app, id); }));
  });
  pw.on_select_next_tab([cx, id] {
    log_failure(cx.update([id](Window&, App& app) { SystemWindowTabController::select_next_tab(app, id); }));
  });
  pw.on_select_previous_tab([cx, id] {
    log_failure(cx.update([id](Window&, App& app) { SystemWindowTabController::select_previous_tab(app, id); }));
  });
  pw.on_toggle_tab_bar([cx] {
    log_failure(cx.update([](Window& window, App& app) {
      app.global_mut<SystemWindowTabController>().tab_bar_visible = window.platform_window_->tab_bar_visible();
    }));
  });

  if (options.app_id) pw.set_app_id(*options.app_id);
  if (auto mapped = pw.map_window(); !mapped) return std::unexpected(std::move(mapped.error()));
  return window;
}

void Window::refresh() {
  BorrowGuard guard(invalidator_->flag);
  if (invalidator_->draw_phase != DrawPhase::None) return;
  refreshing_ = true;
  invalidator_->dirty = true;
}

void Window::present() {
  platform_window_->draw(rendered_frame_->scene);
  *needs_present_ = false;
}

void Window::bounds_changed(App& app) {
  scale_factor_ = platform_window_->scale_factor();
  viewport_size_ = platform_window_->content_size();
  auto display = platform_window_->display();
  display_id_ = display ? std::optional(display->id()) : std::nullopt;
  refresh();
  bounds_observers_.call_subscribers(NoKey{}, [&](WindowListener& observer) { return observer(*this, app); });
}

void Window::appearance_changed(App& app) {
  appearance_ = platform_window_->appearance();
  appearance_observers_.call_subscribers(NoKey{}, [&](WindowListener& observer) { return observer(*this, app); });
}

std::shared_ptr<PlatformDisplay> Window::display(App& app) const {
  if (!display_id_) return nullptr;
  return app.find_display(*display_id_);
}

namespace {
Subscription subscribe_now(SubscriberSet<NoKey, WindowListener>& set, WindowListener listener) {
  auto [subscription, activate] = set.insert(NoKey{}, std::move(listener));
  activate();
  return std::move(subscription);
}
}  // namespace

Subscription Window::observe_window_bounds(WindowListener observer) {
  return subscribe_now(bounds_observers_, std::move(observer));
}

Subscription Window::observe_window_appearance(WindowListener observer) {
  return subscribe_now(appearance_observers_, std::move(observer));
}

Subscription Window::observe_window_activation(WindowListener observer) {
  return subscribe_now(activation_observers_, std::move(observer));
}

Subscription Window::observe_pending_input(WindowListener observer) {
  return subscribe_now(pending_input_observers_, std::move(observer));
}

Subscription Window::on_focus_lost(WindowListener listener) {
  return subscribe_now(focus_lost_listeners_, std::move(listener));
}

SubscriberSet<NoKey, FocusListener>::Inserted Window::new_focus_listener(FocusListener listener) {
  return focus_listeners_.insert(NoKey{}, std::move(listener));
}

void Window::on_next_frame(NextFrameCallback callback) { next_frame_callbacks_->push_back(std::move(callback)); }

void Window::request_animation_frame() {
  std::optional<EntityId> view = current_view();
  if (!view) util::fatal("request_animation_frame called while no view is drawn");
  EntityId id = *view;
  on_next_frame([id](Window&, App& app) { app.notify(id); });
}

void Window::block_browser_passthrough(Bounds<Pixels> rect) {
  Bounds<Pixels> clipped = rect.intersect(content_mask().bounds);
  if (clipped.is_empty()) return;
  next_frame_->input_passthrough_blocking.push_back(clipped);
}

TextStyle Window::text_style() const {
  TextStyle style;
  for (const TextStyleRefinement& refinement : text_style_stack_) style.refine(refinement);
  return style;
}

// ---- focus

void Window::focus(const FocusHandle& handle, App& app) {
  if (!focus_enabled_ || focus_ == handle.id()) return;
  focus_ = handle.id();
  pending_input_.reset();
  WindowId window = id();
  app.defer([window](App& app) {
    (void)app.update_window(window, [](Window& w, App& a) { w.pending_input_changed(a); });
  });
  refresh();
}

void Window::blur() {
  if (!focus_enabled_) return;
  focus_.reset();
  refresh();
}

std::optional<FocusHandle> Window::focused(App& app) const {
  if (!focus_) return std::nullopt;
  return FocusHandle::for_id(*focus_, app.focus_map());
}

bool Window::has_live_focus() const { return focus_ && FocusHandle::for_id(*focus_, focus_map_).has_value(); }

bool Window::focus_contains_focused(FocusId id) const {
  return has_live_focus() && rendered_frame_->dispatch_tree.focus_contains(id, *focus_);
}

bool Window::focus_within_focused(FocusId id) const {
  return has_live_focus() && rendered_frame_->dispatch_tree.focus_contains(*focus_, id);
}

void Window::set_focus_handle(const FocusHandle& handle) {
  next_frame_->dispatch_tree.set_focus_id(handle.id());
  if (focus_ == handle.id()) next_frame_->focus = handle.id();
}

void Window::set_key_context(KeyContext context) { next_frame_->dispatch_tree.set_key_context(std::move(context)); }

void Window::set_view_id(EntityId view) { next_frame_->dispatch_tree.set_view_id(view); }

}  // namespace duve
