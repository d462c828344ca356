#pragma once
// `App`: the application context.
//
// One per process, created on the main thread and used only there. It owns
// the entities, the listener sets, the globals and the executors. Every
// change happens inside an update; when the outermost update ends the effect
// queue is flushed: dropped entities are released (their release listeners
// run) and the queued effects (notifications, emitted events, window
// refreshes, global notifications, deferred callbacks, entity-creation
// notices) are applied in order until nothing is left.
//
//   auto cell = App::new_app(platform);
//   cell->update([](App& app) {
//     auto model = app.new_entity<Model>([](Context<Model>&) { return Model{}; });
//     auto sub = app.observe(model, [](Entity<Model>, App&) { return true; });
//   });
//
// The application lives in an `AppCell` with a borrow flag: platform
// callbacks borrow it for their length; `AsyncApp` reaches it from tasks
// without keeping it alive.

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "duve/app/entity_map.h"
#include "duve/borrow.h"
#include "duve/platform.h"
#include "duve/subscription.h"
#include "duve/type_id.h"
#include "duve/window_id.h"
#include "scheduler/executor.h"
#include "scheduler/task.h"
#include "util/error.h"
#include "util/unique_function.h"

namespace duve {

class App;
class AppCell;
class AsyncApp;
template <class T>
class Context;

struct Effect {
  struct Notify {
    EntityId emitter;
  };
  struct Emit {
    EntityId emitter;
    TypeId event_type;
    std::unique_ptr<AnyValue> event;
  };
  struct RefreshWindows {};
  struct NotifyGlobalObservers {
    TypeId global;
  };
  struct Defer {
    util::UniqueFunction<void(App&)> callback;
  };
  struct EntityCreated {
    AnyEntity entity;
    TypeId type;
    std::optional<WindowId> window;
  };
  std::variant<Notify, Emit, RefreshWindows, NotifyGlobalObservers, Defer, EntityCreated> kind;
};

// The stored forms of the application's listener sets.
using ObserverCallback = util::UniqueFunction<bool(App&)>;
struct EventListener {
  TypeId event_type;
  util::UniqueFunction<bool(const AnyValue& event, App&)> callback;
};
using ReleaseListener = util::UniqueFunction<void(AnyValue& value, App&)>;
using NewEntityObserver = util::UniqueFunction<void(const AnyEntity& entity, App&)>;
using QuitObserver = util::UniqueFunction<scheduler::Task<void>(App&)>;
using AppObserver = util::UniqueFunction<bool(App&)>;
using AppListener = util::UniqueFunction<void(App&)>;

class App {
 public:
  // Builds the application in its cell; aborts off the main thread.
  static std::shared_ptr<AppCell> new_app(std::shared_ptr<Platform> platform);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ---- updates and effects
  template <class F>
  auto update(F&& f) -> decltype(f(std::declval<App&>())) {
    ++update_depth_;
    struct Close {
      App& app;
      ~Close() { app.finish_update(); }
    } close{*this};
    return f(*this);
  }

  template <class T, class F>
  auto update_entity(const Entity<T>& entity, F&& f)
      -> decltype(f(std::declval<T&>(), std::declval<Context<T>&>()));

  // `build` receives a context for the new entity and returns its value; it
  // cannot read or update the entity itself (the value is not stored yet).
  template <class T, class F>
  Entity<T> new_entity(F&& build);

  template <class T>
  const T& read_entity(const Entity<T>& entity) {
    return entity_map_.read(entity);
  }

  void push_effect(Effect effect);
  void finish_update();
  void flush_effects();
  // Marks the windows whose last frame read the entity dirty and queues one
  // `Notify` for its observers.
  void notify(EntityId entity, std::source_location caller = std::source_location::current());
  // Runs `callback` when the flush reaches it.
  void defer(util::UniqueFunction<void(App&)> callback);
  // Marks every window for a new frame.
  void refresh_windows();

  // ---- observers and subscriptions
  Subscription new_observer(EntityId entity, ObserverCallback callback);
  Subscription new_subscription(EntityId emitter, EventListener listener);

  // `callback(entity, app)` after every notification of `entity`; false ends it.
  template <class T, class F>
  Subscription observe(const Entity<T>& entity, F&& callback) {
    WeakEntity<T> weak = entity.downgrade();
    return new_observer(entity.entity_id(), [weak, callback = std::forward<F>(callback)](App& app) mutable -> bool {
      auto strong = weak.upgrade();
      if (!strong) return false;
      return callback(*strong, app);
    });
  }

  // `callback(emitter, event, app)` for every `Event` the entity emits.
  template <class Event, class T, class F>
  Subscription subscribe(const Entity<T>& emitter, F&& callback) {
    WeakEntity<T> weak = emitter.downgrade();
    return new_subscription(
        emitter.entity_id(),
        EventListener{TypeId::of<Event>(),
                      [weak, callback = std::forward<F>(callback)](const AnyValue& event, App& app) mutable -> bool {
                        if (event.type != TypeId::of<Event>()) util::fatal("invalid event type");
                        auto strong = weak.upgrade();
                        if (!strong) return false;
                        return callback(*strong, static_cast<const Boxed<Event>&>(event).value, app);
                      }});
  }

  // `callback(value, app)` once, when the entity is released.
  template <class T, class F>
  Subscription observe_release(const Entity<T>& entity, F&& callback) {
    auto [subscription, activate] = release_listeners_.insert(
        entity.entity_id(), [callback = std::forward<F>(callback)](AnyValue& value, App& app) mutable {
          callback(static_cast<Boxed<T>&>(value).value, app);
        });
    activate();
    return std::move(subscription);
  }

  // `callback(entity, app)` for every new entity of type T.
  template <class T, class F>
  Subscription observe_new(F&& callback) {
    auto [subscription, activate] = new_entity_observers_.insert(
        TypeId::of<T>(), [callback = std::forward<F>(callback)](const AnyEntity& entity, App& app) mutable {
          callback(Entity<T>(entity), app);
        });
    activate();
    return std::move(subscription);
  }

  // ---- globals
  template <class G>
  bool has_global() const {
    return globals_.contains(TypeId::of<G>());
  }
  template <class G>
  const G& global() const {
    const AnyValue* value = find_global(TypeId::of<G>());
    if (!value) missing_global(type_name<G>());
    return static_cast<const Boxed<G>*>(value)->value;
  }
  template <class G>
  G& global_mut() {
    push_effect(Effect{Effect::NotifyGlobalObservers{TypeId::of<G>()}});
    AnyValue* value = find_global(TypeId::of<G>());
    if (!value) missing_global(type_name<G>());
    return static_cast<Boxed<G>*>(value)->value;
  }
  template <class G>
  G& default_global() {
    push_effect(Effect{Effect::NotifyGlobalObservers{TypeId::of<G>()}});
    auto& slot = globals_[TypeId::of<G>()];
    if (!slot) slot = std::make_unique<Boxed<G>>();
    return static_cast<Boxed<G>*>(slot.get())->value;
  }
  template <class G>
  void set_global(G value) {
    // The lease would silently overwrite it when it ends.
    if (leased_globals_.contains(TypeId::of<G>())) {
      util::fatal(fmt::format("cannot set global {} while it is being updated", type_name<G>()));
    }
    push_effect(Effect{Effect::NotifyGlobalObservers{TypeId::of<G>()}});
    auto previous = std::exchange(globals_[TypeId::of<G>()], std::make_unique<Boxed<G>>(std::move(value)));
  }
  // Runs `f(global, app)` with the global leased out of the table.
  template <class G, class F>
  auto update_global(F&& f) -> decltype(f(std::declval<G&>(), std::declval<App&>()));

  template <class G, class F>
  Subscription observe_global(F&& callback) {
    auto [subscription, activate] =
        global_observers_.insert(TypeId::of<G>(), [callback = std::forward<F>(callback)](App& app) mutable -> bool {
          if constexpr (std::is_void_v<decltype(callback(app))>) {
            callback(app);
            return true;
          } else {
            return callback(app);
          }
        });
    defer([activate = std::move(activate)](App&) mutable { activate(); });
    return std::move(subscription);
  }

  // ---- lifecycle
  // `callback(app)` returns work that quitting waits for (100 ms at most).
  Subscription on_app_quit(QuitObserver callback);
  Subscription on_app_restart(AppObserver callback);
  Subscription on_window_closed(AppListener callback);
  Subscription on_keyboard_layout_change(AppObserver callback);
  void shutdown();
  void restart();
  void set_restart_path(std::filesystem::path path) { restart_path_ = std::move(path); }
  bool is_quitting() const { return quitting_; }

  // ---- tasks
  AsyncApp to_async();
  // Runs `f(AsyncApp)` (which returns a task) on the main thread.
  template <class F>
  auto spawn(F&& f, std::source_location location = std::source_location::current());

  const scheduler::BackgroundExecutor& background_executor() const { return background_; }
  const scheduler::ForegroundExecutor& foreground_executor() const { return foreground_; }
  const std::shared_ptr<Platform>& platform() const { return platform_; }
  const KeyboardLayout& keyboard_layout() const { return keyboard_layout_; }
  const std::shared_ptr<PlatformKeyboardMapper>& keyboard_mapper() const { return keyboard_mapper_; }

  // ---- frames and windows
  // After a window's frame: `entities` is what the frame read; from now on a
  // notification of any of them invalidates this window, and of no other.
  void record_frame_entities(WindowId window, const std::shared_ptr<WindowInvalidator>& invalidator,
                             const std::unordered_set<EntityId>& entities);
  EntityMap& entity_map() { return entity_map_; }
  size_t update_depth() const { return update_depth_; }

 private:
  friend class AppCell;
  template <class T>
  friend class Context;

  App(std::shared_ptr<Platform> platform, std::weak_ptr<AppCell> self);
  void release_dropped_entities();
  void apply(Effect& effect);
  const AnyValue* find_global(TypeId type) const;
  AnyValue* find_global(TypeId type);
  [[noreturn]] static void missing_global(const std::string& type);

  std::weak_ptr<AppCell> self_;
  std::shared_ptr<Platform> platform_;
  scheduler::BackgroundExecutor background_;
  scheduler::ForegroundExecutor foreground_;
  KeyboardLayout keyboard_layout_;
  std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper_;

  EntityMap entity_map_;
  std::deque<Effect> effects_;
  std::unordered_set<EntityId> pending_notifications_;
  std::unordered_set<TypeId> pending_global_notifications_;
  size_t update_depth_ = 0;
  bool flushing_ = false;
  std::unordered_map<EntityId, std::unordered_map<WindowId, std::shared_ptr<WindowInvalidator>>> invalidators_;
  std::unordered_map<WindowId, std::unordered_set<EntityId>> tracked_entities_;
  std::unordered_map<WindowId, std::weak_ptr<WindowInvalidator>> window_invalidators_;

  SubscriberSet<EntityId, ObserverCallback> observers_;
  SubscriberSet<EntityId, EventListener> event_listeners_;
  SubscriberSet<EntityId, ReleaseListener> release_listeners_;
  SubscriberSet<TypeId, NewEntityObserver> new_entity_observers_;
  SubscriberSet<TypeId, AppObserver> global_observers_;
  SubscriberSet<NoKey, AppObserver> keyboard_layout_observers_;
  SubscriberSet<NoKey, QuitObserver> quit_observers_;
  SubscriberSet<NoKey, AppObserver> restart_observers_;
  SubscriberSet<NoKey, AppListener> window_closed_observers_;

  std::unordered_map<TypeId, std::unique_ptr<AnyValue>> globals_;
  std::unordered_set<TypeId> leased_globals_;
  std::optional<std::filesystem::path> restart_path_;
  bool quitting_ = false;
};

// The cell the application lives in: one exclusive borrow at a time.
class AppCell : public std::enable_shared_from_this<AppCell> {
 public:
  // Borrows the application for the length of `f(app)`, as a platform
  // callback does; a nested borrow ends the program ("already borrowed").
  template <class F>
  auto borrow(F&& f) -> decltype(f(std::declval<App&>())) {
    BorrowGuard guard(flag_);
    return f(*app_);
  }
  // Borrows and runs `f(app)` inside an update.
  template <class F>
  auto update(F&& f) -> decltype(f(std::declval<App&>())) {
    BorrowGuard guard(flag_);
    return app_->update(std::forward<F>(f));
  }
  bool is_borrowed() const { return flag_.is_borrowed(); }

 private:
  friend class App;
  BorrowFlag flag_;
  std::unique_ptr<App> app_;
};

// The application as tasks see it: usable across suspension points, it does
// not keep the application alive.
class AsyncApp {
 public:
  AsyncApp(std::weak_ptr<AppCell> app, scheduler::BackgroundExecutor bg, scheduler::ForegroundExecutor fg)
      : app_(std::move(app)), background_(std::move(bg)), foreground_(std::move(fg)) {}

  // The application, or the error "app was released" once it is gone.
  util::Result<std::shared_ptr<AppCell>> app() const;

  // Runs `f(app)` in an update; fails once the application is gone.
  template <class F>
  util::Result<std::invoke_result_t<F&, App&>> update(F&& f) const;

  // Fails with "entity released" when the entity is gone.
  template <class T, class F>
  util::Result<std::invoke_result_t<F&, T&, Context<T>&>> update_entity(const WeakEntity<T>& entity, F&& f) const;
  template <class T, class F>
  util::Result<std::invoke_result_t<F&, T&, Context<T>&>> update_entity(const Entity<T>& entity, F&& f) const {
    return update_entity(entity.downgrade(), std::forward<F>(f));
  }

  const scheduler::BackgroundExecutor& background_executor() const { return background_; }
  const scheduler::ForegroundExecutor& foreground_executor() const { return foreground_; }

 private:
  std::weak_ptr<AppCell> app_;
  scheduler::BackgroundExecutor background_;
  scheduler::ForegroundExecutor foreground_;
};

}  // namespace duve

#include "duve/app/context.h"
