#include "duve/app.h"

#include "duve/app/window_tabs.h"
#include "duve/perf_debug.h"
#include "duve/window.h"
#include "scheduler/shared.h"
#include "util/log.h"
#include "util/result_ext.h"

namespace duve {

namespace {

// Consulted in order for fonts to fall back on.
std::vector<Font> fallback_font_stack() {
  std::vector<Font> fonts;
  for (const char* family : {".ZozMono", ".ZozSans", "Helvetica", "Segoe UI", "Ubuntu", "Adwaita Sans", "Cantarell",
                             "Noto Sans", "DejaVu Sans", "Arial"}) {
    fonts.push_back(font(SharedString::from_static(family)));
  }
  return fonts;
}

}  // namespace

std::shared_ptr<AppCell> App::new_app(std::shared_ptr<Platform> platform) {
  if (!platform->dispatcher()->is_main_thread()) util::fatal("must construct App on main thread");
  auto cell = std::make_shared<AppCell>();
  cell->app_.reset(new App(std::move(platform), cell));

  std::weak_ptr<AppCell> weak = cell;
  Platform& p = *cell->app_->platform_;
  p.on_will_open_app_menu([weak] {
    auto cell = weak.lock();
    if (!cell) return;
    cell->update([](App& app) {
      app.app_menu_listeners_.call_subscribers(NoKey{}, [&](AppListener& listener) {
        listener(app);
        return true;
      });
    });
  });
  p.on_will_open_dock_menu([weak] {
    auto cell = weak.lock();
    if (!cell) return;
    cell->update([](App& app) {
      app.dock_menu_listeners_.call_subscribers(NoKey{}, [&](AppListener& listener) {
        listener(app);
        return true;
      });
    });
  });
  p.on_validate_app_menu_command([weak](const Action& action) {
    auto cell = weak.lock();
    if (!cell) return false;
    return cell->update([&](App& app) { return app.is_action_available(action); });
  });
  p.on_app_menu_action([weak](const Action& action) {
    auto cell = weak.lock();
    if (!cell) return;
    cell->update([&](App& app) { app.dispatch_action(action); });
  });
  cell->borrow([](App& app) { SystemWindowTabController::init(app); });

  cell->app_->platform_->on_keyboard_layout_change([weak] {
    auto cell = weak.lock();
    if (!cell) return;
    cell->borrow([](App& app) {
      app.keyboard_layout_ = app.platform_->keyboard_layout();
      app.keyboard_mapper_ = app.platform_->keyboard_mapper();
      app.keyboard_layout_observers_.call_subscribers(NoKey{}, [&](AppObserver& observer) { return observer(app); });
    });
  });
  // The platform outlives nothing it is given: a strong reference here would
  // make the application own itself. Shut-down holds one while it runs.
  cell->app_->platform_->on_quit([weak] {
    if (auto cell = weak.lock()) cell->borrow([](App& app) { app.shutdown(); });
  });
  return cell;
}

App::App(std::shared_ptr<Platform> platform, std::weak_ptr<AppCell> self)
    : self_(std::move(self)),
      platform_(std::move(platform)),
      background_(platform_->background_executor()),
      foreground_(platform_->foreground_executor()),
      keyboard_layout_(platform_->keyboard_layout()),
      keyboard_mapper_(platform_->keyboard_mapper()),
      windows_(1),
      focus_map_(std::make_shared<FocusMap>()),
      keymap_(SharedKeymap::create()),
      action_registry_(std::make_shared<const ActionRegistry>()),
      text_system_(std::make_shared<TextSystem>(platform_->text_system(), fallback_font_stack())),
      text_rendering_mode_(std::make_shared<TextRenderingMode>(TextRenderingMode::PlatformDefault)),
      asset_source_(std::make_shared<EmptyAssetSource>()),
      svg_renderer_(asset_source_) {}

void App::defer(util::UniqueFunction<void(App&)> callback) { push_effect(Effect{Effect::Defer{std::move(callback)}}); }

void App::refresh_windows() { push_effect(Effect{Effect::RefreshWindows{}}); }

App::~App() = default;

void App::push_effect(Effect effect) {
  if (auto* notify = std::get_if<Effect::Notify>(&effect.kind)) {
    if (!pending_notifications_.insert(notify->emitter).second) return;
  } else if (auto* global = std::get_if<Effect::NotifyGlobalObservers>(&effect.kind)) {
    if (!pending_global_notifications_.insert(global->global).second) return;
  }
  effects_.push_back(std::move(effect));
}

void App::finish_update() {
  if (!flushing_ && update_depth_ == 1) {
    flushing_ = true;
    flush_effects();
    flushing_ = false;
  }
  --update_depth_;
}

void App::release_dropped_entities() {
  for (;;) {
    auto dropped = entity_map_.take_dropped();
    if (dropped.empty()) return;
    for (auto& [id, value] : dropped) {
      // Observers and listeners of a released entity go without a call.
      (void)observers_.take_emitter(id);
      (void)event_listeners_.take_emitter(id);
      for (auto& listener : release_listeners_.take_emitter(id)) listener(*value, *this);
      value.reset();
    }
  }
}

void App::flush_effects() {
  for (;;) {
    release_dropped_entities();
    release_dropped_focus_handles();
    if (effects_.empty()) return;
    Effect effect = std::move(effects_.front());
    effects_.pop_front();
    apply(effect);
  }
}

void App::apply(Effect& effect) {
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Effect::Notify>) {
          pending_notifications_.erase(e.emitter);
          observers_.call_subscribers(e.emitter, [&](ObserverCallback& observer) { return observer(*this); });
        } else if constexpr (std::is_same_v<E, Effect::Emit>) {
          event_listeners_.call_subscribers(e.emitter, [&](EventListener& listener) {
            if (listener.event_type != e.event_type) return true;
            return listener.callback(*e.event, *this);
          });
          e.event.reset();
        } else if constexpr (std::is_same_v<E, Effect::RefreshWindows>) {
          for (WindowSlot& slot : windows_) {
            if (!slot.window) continue;
            slot.window->refreshing_ = true;
            slot.window->invalidator_->dirty = true;
          }
        } else if constexpr (std::is_same_v<E, Effect::NotifyGlobalObservers>) {
          pending_global_notifications_.erase(e.global);
          global_observers_.call_subscribers(e.global, [&](AppObserver& observer) { return observer(*this); });
        } else if constexpr (std::is_same_v<E, Effect::Defer>) {
          auto callback = std::move(e.callback);
          callback(*this);
        } else if constexpr (std::is_same_v<E, Effect::EntityCreated>) {
          notify_new_entity(e);
        }
      },
      effect.kind);
}

void App::notify_new_entity(Effect::EntityCreated& created) {
  new_entity_observers_.call_subscribers(created.type, [&](NewEntityObserver& observer) {
    if (!created.window) {
      AnyEntity entity = created.entity;
      observer(entity, nullptr, *this);
      return true;
    }
    auto updated = update_window(*created.window, [&](Window& window, App& app) {
      AnyEntity entity = created.entity;
      observer(entity, &window, app);
    });
    if (!updated) util::fatal("All windows should be off the stack when flushing effects");
    return true;
  });
}

void App::release_dropped_focus_handles() {
  // Window updates run without the table's lock: a focus handle dropped
  // while a window loses focus takes the lock too.
  std::vector<FocusId> dropped = focus_map_->dropped();
  if (dropped.empty()) return;
  for (FocusId id : dropped) {
    for (const AnyWindowHandle& handle : windows()) {
      auto updated = update_window(handle, [id](Window& window, App&) {
        if (window.focus_enabled_ && window.focus_ == id) {
          window.focus_.reset();
          window.refresh();
        }
      });
      if (!updated) util::fatal("window not found");
    }
    focus_map_->remove_if_dropped(id);
  }
}

void App::notify(EntityId entity, std::source_location caller) {
  perf_debug::record_notify(entity, caller.file_name(), caller.line());
  auto it = invalidators_.find(entity);
  bool any_window = it != invalidators_.end() && !it->second.empty();
  if (!any_window) {
    push_effect(Effect{Effect::Notify{entity}});
    return;
  }
  // Copied out: marking a window may not change the map, but effects pushed
  // here must not see a half-walked table either.
  auto windows = it->second;
  for (auto& [window, invalidator] : windows) {
    BorrowGuard guard(invalidator->flag);
    invalidator->dirty_views.insert(entity);
    if (invalidator->draw_phase == DrawPhase::None) {
      invalidator->dirty = true;
      push_effect(Effect{Effect::Notify{entity}});
    }
  }
}

void App::record_frame_entities(WindowId window, const std::shared_ptr<WindowInvalidator>& invalidator,
                                const std::unordered_set<EntityId>& entities) {
  auto& tracked = tracked_entities_[window];
  for (EntityId old : tracked) {
    if (auto it = invalidators_.find(old); it != invalidators_.end()) it->second.erase(window);
  }
  for (EntityId id : entities) invalidators_[id][window] = invalidator;
  tracked = entities;
}

void App::observe_now(EntityId entity, ObserverCallback callback) {
  auto [subscription, activate] = observers_.insert(entity, std::move(callback));
  activate();
  std::move(subscription).detach();
}

Subscription App::new_observer(EntityId entity, ObserverCallback callback) {
  auto [subscription, activate] = observers_.insert(entity, std::move(callback));
  defer([activate = std::move(activate)](App&) mutable { activate(); });
  return std::move(subscription);
}

Subscription App::new_subscription(EntityId emitter, EventListener listener) {
  auto [subscription, activate] = event_listeners_.insert(emitter, std::move(listener));
  defer([activate = std::move(activate)](App&) mutable { activate(); });
  return std::move(subscription);
}

Subscription App::on_app_quit(QuitObserver callback) {
  auto [subscription, activate] = quit_observers_.insert(NoKey{}, std::move(callback));
  activate();
  return std::move(subscription);
}

Subscription App::on_app_restart(AppObserver callback) {
  auto [subscription, activate] = restart_observers_.insert(NoKey{}, std::move(callback));
  activate();
  return std::move(subscription);
}

Subscription App::on_window_closed(AppListener callback) {
  auto [subscription, activate] = window_closed_observers_.insert(NoKey{}, std::move(callback));
  activate();
  return std::move(subscription);
}

Subscription App::on_keyboard_layout_change(AppObserver callback) {
  auto [subscription, activate] = keyboard_layout_observers_.insert(NoKey{}, std::move(callback));
  activate();
  return std::move(subscription);
}

void App::shutdown() {
  // A coroutine lambda's captures live in the lambda: the observers must
  // outlive the work they returned.
  auto observers = quit_observers_.take_emitter(NoKey{});
  std::vector<scheduler::Task<void>> pending;
  for (auto& observer : observers) pending.push_back(observer(*this));
  // Windows go without their closed observers.
  for (WindowSlot& slot : windows_) {
    if (!slot.occupied) continue;
    slot.occupied = false;
    slot.window.reset();
  }
  window_handles_.clear();
  flush_effects();
  quitting_ = true;
  if (!pending.empty()) {
    auto result = foreground_.block_with_timeout(std::chrono::milliseconds(100), scheduler::join_all(std::move(pending)));
    if (!result) QZ_LOG_TARGET(util::log::Level::Error, "duve::app", "timed out waiting on app_will_quit");
  }
  quitting_ = false;
}

void App::restart() {
  restart_observers_.call_subscribers(NoKey{}, [&](AppObserver& observer) { return observer(*this); });
  platform_->restart(std::exchange(restart_path_, std::nullopt));
}

AsyncApp App::to_async() { return AsyncApp(self_, background_, foreground_); }

const AnyValue* App::find_global(TypeId type) const {
  auto it = globals_.find(type);
  return it == globals_.end() ? nullptr : it->second.get();
}

AnyValue* App::find_global(TypeId type) {
  auto it = globals_.find(type);
  return it == globals_.end() ? nullptr : it->second.get();
}

void App::missing_global(const std::string& type) { util::fatal(fmt::format("no state of type {} exists", type)); }

util::Result<std::shared_ptr<AppCell>> AsyncApp::app() const {
  if (auto cell = app_.lock()) return cell;
  return util::fail("app was released");
}

}  // namespace duve
