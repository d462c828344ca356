// The application's windows, focus handles, actions and keystroke listeners.

#include <algorithm>

#include "duve/app.h"
#include "duve/perf_debug.h"
#include "duve/window.h"
#include "util/result_ext.h"

namespace duve {

WindowId App::reserve_window_slot() {
  uint32_t index;
  if (!free_window_slots_.empty()) {
    index = free_window_slots_.back();
    free_window_slots_.pop_back();
  } else {
    index = static_cast<uint32_t>(windows_.size());
    windows_.emplace_back();
  }
  WindowSlot& slot = windows_[index];
  slot.version |= 1;
  slot.occupied = true;
  return WindowId{index, slot.version};
}

void App::free_window_slot(WindowId id) {
  if (id.index == 0 || id.index >= windows_.size()) return;
  WindowSlot& slot = windows_[id.index];
  if (!slot.occupied || slot.version != id.version) return;
  slot.occupied = false;
  ++slot.version;
  free_window_slots_.push_back(id.index);
}

std::unique_ptr<Window> App::take_window(WindowId id) {
  if (id.index == 0 || id.index >= windows_.size()) return nullptr;
  WindowSlot& slot = windows_[id.index];
  if (!slot.occupied || slot.version != id.version) return nullptr;
  return std::move(slot.window);
}

bool App::return_window(WindowId id, std::unique_ptr<Window> window) {
  if (window->removed()) {
    window_handles_.erase(id);
    free_window_slot(id);
    window_closed_observers_.call_subscribers(NoKey{}, [&](AppListener& observer) {
      observer(*this);
      return true;
    });
    window.reset();
    return true;
  }
  if (id.index >= windows_.size()) return false;
  WindowSlot& slot = windows_[id.index];
  if (!slot.occupied || slot.version != id.version) return false;
  slot.window = std::move(window);
  return true;
}

std::vector<AnyWindowHandle> App::windows() const {
  std::vector<AnyWindowHandle> handles;
  for (uint32_t i = 1; i < windows_.size(); ++i) {
    const WindowSlot& slot = windows_[i];
    if (!slot.occupied) continue;
    if (auto it = window_handles_.find(WindowId{i, slot.version}); it != window_handles_.end()) {
      handles.push_back(it->second);
    }
  }
  return handles;
}

std::shared_ptr<PlatformDisplay> App::find_display(DisplayId id) {
  for (auto& display : platform_->displays()) {
    if (display->id() == id) return display;
  }
  return nullptr;
}

FocusHandle App::focus_handle() { return FocusHandle(focus_map_->allocate(), focus_map_); }

util::Result<std::unique_ptr<Window>> App::begin_open_window(AnyWindowHandle handle, WindowOptions options) {
  return Window::create(handle, std::move(options), *this);
}

void App::finish_open_window(AnyWindowHandle handle, std::unique_ptr<Window> window) {
  WindowId id = handle.id;
  defer([id](App& app) { (void)app.update_window(id, [](Window& w, App& a) { w.appearance_changed(a); }); });
  window_update_stack_.push_back(id);
  ElementArena& arena = window->draw(*this);
  window_update_stack_.pop_back();
  {
    BorrowGuard guard(arena.flag);
    arena.arena.clear();
  }
  window_handles_[id] = handle;
  WindowSlot& slot = windows_[id.index];
  if (!slot.occupied || slot.version != id.version) util::fatal("window slot vanished while the window opened");
  slot.window = std::move(window);
}

void App::bind_keys(std::vector<KeyBinding> bindings) {
  keymap_->write()->add_bindings(std::move(bindings));
  effects_.push_back(Effect{Effect::RefreshWindows{}});
}

void App::add_global_action_listener(ActionTypeId type,
                                     util::UniqueFunction<void(const Action&, DispatchPhase, App&)> listener) {
  global_action_listeners_[type].push_back(
      std::make_shared<util::UniqueFunction<void(const Action&, DispatchPhase, App&)>>(std::move(listener)));
}

bool App::dispatch_global_action_phase(const Action& action, DispatchPhase phase, bool clear_before_each) {
  auto it = global_action_listeners_.find(action.type_id());
  if (it == global_action_listeners_.end()) return propagate_event;
  std::vector<GlobalActionListener> listeners = std::move(it->second);
  global_action_listeners_.erase(it);
  auto call = [&](const GlobalActionListener& listener) {
    if (clear_before_each) propagate_event = false;
    (*listener)(action, phase, *this);
    return propagate_event;
  };
  if (phase == DispatchPhase::Capture) {
    for (const auto& listener : listeners) {
      if (!call(listener)) break;
    }
  } else {
    for (auto l = listeners.rbegin(); l != listeners.rend(); ++l) {
      if (!call(*l)) break;
    }
  }
  // Listeners registered meanwhile go after the old ones.
  auto& slot = global_action_listeners_[action.type_id()];
  listeners.insert(listeners.end(), std::make_move_iterator(slot.begin()), std::make_move_iterator(slot.end()));
  slot = std::move(listeners);
  return propagate_event;
}

void App::dispatch_action(const Action& action, std::source_location caller) {
  if (auto active = platform_->active_window()) {
    auto dispatched = update_window(*active, [&](Window& window, App& app) {
      window.dispatch_action(action.boxed_clone(), app);
    });
    if (!dispatched) util::log_error_with_caller(caller, dispatched.error());
    return;
  }
  propagate_event = true;
  if (!dispatch_global_action_phase(action, DispatchPhase::Capture, false)) return;
  dispatch_global_action_phase(action, DispatchPhase::Bubble, false);
}

bool App::is_action_available(const Action& action) {
  if (auto active = platform_->active_window()) {
    auto available = update_window(*active, [&](Window& window, App& app) {
      return window.is_action_available(action, app);
    });
    if (available && *available) return true;
  }
  return global_action_listeners_.contains(action.type_id());
}

Subscription App::intercept_keystrokes(KeystrokeObserver interceptor) {
  auto [subscription, activate] = keystroke_interceptors_.insert(NoKey{}, std::move(interceptor));
  activate();
  return std::move(subscription);
}

Subscription App::observe_keystrokes(KeystrokeObserver observer) {
  auto [subscription, activate] = keystroke_observers_.insert(NoKey{}, std::move(observer));
  activate();
  return std::move(subscription);
}

Subscription App::on_will_open_app_menu(AppListener listener) {
  auto [subscription, activate] = app_menu_listeners_.insert(NoKey{}, std::move(listener));
  activate();
  return std::move(subscription);
}

Subscription App::on_will_open_dock_menu(AppListener listener) {
  auto [subscription, activate] = dock_menu_listeners_.insert(NoKey{}, std::move(listener));
  activate();
  return std::move(subscription);
}

void App::set_asset_source(std::shared_ptr<const AssetSource> source) {
  asset_source_ = std::move(source);
  svg_renderer_ = SvgRenderer(asset_source_);
}

void App::set_prompt_builder(PromptBuilder builder) { prompt_builder_ = std::move(builder); }

void App::reset_prompt_builder() { prompt_builder_ = PromptBuilder(); }

}  // namespace duve
