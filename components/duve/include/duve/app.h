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

#include "duve/action.h"
#include "duve/action_registry.h"
#include "duve/any_view.h"
#include "duve/app/entity_map.h"
#include "duve/arena.h"
#include "duve/asset_source.h"
#include "duve/borrow.h"
#include "duve/dispatch_phase.h"
#include "duve/focus.h"
#include "duve/keymap.h"
#include "duve/keymap/binding.h"
#include "duve/platform.h"
#include "duve/text_system/window_text_system.h"
#include "duve/subscription.h"
#include "duve/svg_renderer.h"
#include "duve/type_id.h"
#include "duve/window_handle.h"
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

// The application's drag in progress: an element's drag or an operating
// system file drag.
struct AnyDrag {
  AnyView view;
  // The dragged value and its type.
  std::shared_ptr<void> value;
  TypeId value_type;
  // The pointer position minus the dragged element's origin when it started.
  Point<Pixels> cursor_offset;
  std::optional<CursorStyle> cursor_style;
};

// A typed keystroke as keystroke observers and interceptors see it.
struct KeystrokeEvent {
  Keystroke keystroke;
  // The action it triggered, if any.
  const Action* action = nullptr;
  std::span<const KeyContext> context_stack;
};

// The value type of an `Entity<T>`.
template <class E>
struct entity_value;
template <class T>
struct entity_value<Entity<T>> {
  using type = T;
};
template <class E>
using entity_value_t = typename entity_value<std::remove_cvref_t<E>>::type;

// The stored forms of the application's listener sets.
using ObserverCallback = util::UniqueFunction<bool(App&)>;
struct EventListener {
  TypeId event_type;
  util::UniqueFunction<bool(const AnyValue& event, App&)> callback;
};
using ReleaseListener = util::UniqueFunction<void(AnyValue& value, App&)>;
using NewEntityObserver = util::UniqueFunction<void(const AnyEntity& entity, Window* window, App&)>;
using KeystrokeObserver = util::UniqueFunction<bool(const KeystrokeEvent& event, Window& window, App&)>;
using GlobalActionListener = std::shared_ptr<util::UniqueFunction<void(const Action& action, DispatchPhase, App&)>>;
using WindowListener = util::UniqueFunction<bool(Window&, App&)>;

// Builds a window's in-window prompt (see window/prompts.h).
class PromptHandle;
class RenderablePromptHandle;
using PromptBuilder = util::UniqueFunction<std::unique_ptr<RenderablePromptHandle>(
    PromptLevel level, std::string_view message, std::optional<std::string_view> detail,
    std::span<const PromptButton> answers, PromptHandle handle, Window& window, App& app)>;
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
  // An observer active at once and kept until it answers false or the
  // entity goes.
  void observe_now(EntityId entity, ObserverCallback callback);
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

  // `callback(entity, app)` or `callback(entity, window, app)` for every new
  // entity of type T; the window is the one being updated when the entity
  // was made, if any.
  template <class T, class F>
  Subscription observe_new(F&& callback) {
    auto [subscription, activate] = new_entity_observers_.insert(
        TypeId::of<T>(),
        [callback = std::forward<F>(callback)](const AnyEntity& entity, Window* window, App& app) mutable {
          if constexpr (std::is_invocable_v<F&, Entity<T>, Window*, App&>) {
            callback(Entity<T>(entity), window, app);
          } else {
            callback(Entity<T>(entity), app);
          }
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

  // Opens a window whose root view `build_root(window, app)` makes; draws its
  // first frame at once (defined in window.h).
  template <class F>
  auto open_window(WindowOptions options, F&& build_root)
      -> util::Result<WindowHandle<entity_value_t<std::invoke_result_t<F&, Window&, App&>>>>;
  // Runs `f(window, app)` with the window taken out of the table;
  // "window not found" when it is closed or already being updated. A window
  // marked removed during `f` is closed when it returns.
  template <class F>
  auto update_window(WindowId id, F&& f) -> util::Result<std::invoke_result_t<F&, Window&, App&>>;
  template <class F>
  auto update_window(const AnyWindowHandle& handle, F&& f) {
    return update_window(handle.id, std::forward<F>(f));
  }
  // `f(root, window, cx)` with the root view updated too.
  template <class V, class F>
  auto update_root(const WindowHandle<V>& handle, F&& f)
      -> util::Result<std::invoke_result_t<F&, V&, Window&, Context<V>&>>;
  // Every open window, in slot order (windows being updated included).
  std::vector<AnyWindowHandle> windows() const;
  // The innermost window being updated.
  std::optional<WindowId> current_window() const {
    return window_update_stack_.empty() ? std::nullopt : std::optional(window_update_stack_.back());
  }
  std::shared_ptr<PlatformDisplay> find_display(DisplayId id);

  // ---- focus
  FocusHandle focus_handle();
  const std::shared_ptr<FocusMap>& focus_map() const { return focus_map_; }

  // ---- actions, key bindings, keystrokes
  const std::shared_ptr<SharedKeymap>& keymap() const { return keymap_; }
  const std::shared_ptr<const ActionRegistry>& action_registry() const { return action_registry_; }
  void bind_keys(std::vector<KeyBinding> bindings);
  // From the active window's focused element, else to the global listeners.
  void dispatch_action(const Action& action, std::source_location caller = std::source_location::current());
  bool is_action_available(const Action& action);
  // `listener(action, app)` in the bubble phase for every `A` that nothing
  // handled before.
  template <class A, class F>
  void on_action(F&& listener) {
    add_global_action_listener(A::action_type_id(), [listener = std::forward<F>(listener)](
                                                        const Action& action, DispatchPhase phase, App& app) mutable {
      if (phase == DispatchPhase::Bubble) listener(*action.as<A>(), app);
    });
  }
  void add_global_action_listener(ActionTypeId type,
                                  util::UniqueFunction<void(const Action&, DispatchPhase, App&)> listener);
  std::unordered_map<ActionTypeId, std::vector<GlobalActionListener>>& global_action_listeners() {
    return global_action_listeners_;
  }
  // Runs the global listeners of the action's type in one phase; false once
  // propagation stopped.
  bool dispatch_global_action_phase(const Action& action, DispatchPhase phase, bool clear_before_each);
  // Active at once; called with every typed keystroke before bindings.
  Subscription intercept_keystrokes(KeystrokeObserver interceptor);
  // Called after a keystroke was handled (or not).
  Subscription observe_keystrokes(KeystrokeObserver observer);
  SubscriberSet<NoKey, KeystrokeObserver>& keystroke_interceptors() { return keystroke_interceptors_; }
  SubscriberSet<NoKey, KeystrokeObserver>& keystroke_observers() { return keystroke_observers_; }

  // Set at the start of every event and action dispatch; a listener clears
  // it to stop the event, sets it to let it go on.
  bool propagate_event = true;
  void stop_propagation() { propagate_event = false; }
  void propagate() { propagate_event = true; }

  // ---- drags
  std::optional<AnyDrag> active_drag;
  bool has_active_drag() const { return active_drag.has_value(); }

  // ---- menus
  Subscription on_will_open_app_menu(AppListener listener);
  Subscription on_will_open_dock_menu(AppListener listener);

  // ---- drawing services
  ElementArena& element_arena() { return element_arena_; }
  const std::shared_ptr<TextSystem>& text_system() const { return text_system_; }
  // Overrides the glyph rendering mode of every window (PlatformDefault: the
  // font's recommendation).
  const std::shared_ptr<TextRenderingMode>& text_rendering_mode() const { return text_rendering_mode_; }
  const std::shared_ptr<const AssetSource>& asset_source() const { return asset_source_; }
  const SvgRenderer& svg_renderer() const { return svg_renderer_; }
  void set_asset_source(std::shared_ptr<const AssetSource> source);
  std::vector<LayoutId>& layout_id_buffer() { return layout_id_buffer_; }

  // ---- prompts
  // Replaces the default (the platform's alert, else the built-in prompt).
  void set_prompt_builder(PromptBuilder builder);
  void reset_prompt_builder();

 private:
  friend class AppCell;
  friend class Window;
  template <class T>
  friend class Context;

  util::Result<std::unique_ptr<Window>> begin_open_window(AnyWindowHandle handle, WindowOptions options);
  void finish_open_window(AnyWindowHandle handle, std::unique_ptr<Window> window);
  struct WindowSlot {
    uint32_t version = 0;
    bool occupied = false;
    std::unique_ptr<Window> window;
  };
  WindowId reserve_window_slot();
  void free_window_slot(WindowId id);
  std::unique_ptr<Window> take_window(WindowId id);
  // Puts a window back after an update, or drops it when it was removed;
  // false when its slot is gone.
  bool return_window(WindowId id, std::unique_ptr<Window> window);
  void release_dropped_focus_handles();
  void notify_new_entity(Effect::EntityCreated& created);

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

  std::vector<WindowSlot> windows_;
  std::vector<uint32_t> free_window_slots_;
  std::unordered_map<WindowId, AnyWindowHandle> window_handles_;
  std::vector<WindowId> window_update_stack_;
  std::shared_ptr<FocusMap> focus_map_;
  std::shared_ptr<SharedKeymap> keymap_;
  std::shared_ptr<const ActionRegistry> action_registry_;
  std::unordered_map<ActionTypeId, std::vector<GlobalActionListener>> global_action_listeners_;
  SubscriberSet<NoKey, KeystrokeObserver> keystroke_observers_;
  SubscriberSet<NoKey, KeystrokeObserver> keystroke_interceptors_;
  SubscriberSet<NoKey, AppListener> app_menu_listeners_;
  SubscriberSet<NoKey, AppListener> dock_menu_listeners_;
  ElementArena element_arena_{kElementArenaChunkSize};
  std::shared_ptr<TextSystem> text_system_;
  std::shared_ptr<TextRenderingMode> text_rendering_mode_;
  std::shared_ptr<const AssetSource> asset_source_;
  SvgRenderer svg_renderer_;
  std::vector<LayoutId> layout_id_buffer_;
  // Absent only while a prompt is being built; holding no function means the
  // default builder.
  std::optional<PromptBuilder> prompt_builder_{PromptBuilder()};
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
