#pragma once
// `Context<T>`: what an entity's own code receives while it is being
// updated: the application (through `->` or `app()`) plus the entity's
// identity, with the operations that concern the entity itself: notifying,
// emitting events, spawning tasks that hold it weakly, observing and
// subscribing with callbacks that update it.
//
//   app.update_entity(editor, [](Editor& e, Context<Editor>& cx) {
//     e.text = "x";
//     cx.notify();
//     cx.emit(Edited{});
//   });
//
// A context lives only for one update; registrations made through it hold the
// entity weakly and end quietly once it is gone.

#include "duve/app.h"
#include "util/log.h"

namespace duve {

template <class T>
class Context {
 public:
  Context(App& app, WeakEntity<T> entity) : app_(&app), entity_(std::move(entity)) {}

  App& app() { return *app_; }
  App* operator->() { return app_; }
  App& operator*() { return *app_; }

  EntityId entity_id() const { return entity_.entity_id(); }
  const WeakEntity<T>& weak_entity() const { return entity_; }
  // The entity itself (it is alive while it is being updated).
  Entity<T> entity() const {
    auto strong = entity_.upgrade();
    if (!strong) util::fatal("entity released");
    return *strong;
  }

  void notify(std::source_location caller = std::source_location::current()) {
    app_->notify(entity_id(), caller);
  }

  // Delivered to the entity's subscribers for `Event` after the outermost
  // update ends, in emission order.
  template <class Event>
  void emit(Event event) {
    app_->push_effect(Effect{Effect::Emit{entity_id(), TypeId::of<Event>(),
                                          std::make_unique<Boxed<Event>>(std::move(event))}});
  }

  // Runs `f(WeakEntity<T>, AsyncApp)` (returning a task) on the main thread.
  template <class F>
  auto spawn(F&& f, std::source_location location = std::source_location::current()) {
    auto job = [weak = entity_, f = std::forward<F>(f)](AsyncApp cx) mutable { return f(weak, std::move(cx)); };
    return app_->spawn(std::move(job), location);
  }

  // `f(state, other, cx)` after every notification of `other`.
  template <class U, class F>
  Subscription observe(const Entity<U>& other, F&& f) {
    return app_->observe(other, [weak = entity_, f = std::forward<F>(f)](Entity<U> other, App& app) mutable -> bool {
      auto self = weak.upgrade();
      if (!self) return false;
      app.update_entity(*self, [&](T& state, Context<T>& cx) { f(state, other, cx); });
      return true;
    });
  }

  // `f(state, emitter, event, cx)` for every `Event` that `emitter` emits.
  template <class Event, class U, class F>
  Subscription subscribe(const Entity<U>& emitter, F&& f) {
    return app_->template subscribe<Event>(
        emitter, [weak = entity_, f = std::forward<F>(f)](Entity<U> emitter, const Event& event, App& app) mutable -> bool {
          auto self = weak.upgrade();
          if (!self) return false;
          app.update_entity(*self, [&](T& state, Context<T>& cx) { f(state, emitter, event, cx); });
          return true;
        });
  }

  // `f(state, cx)` after every change of the global G.
  template <class G, class F>
  Subscription observe_global(F&& f) {
    return app_->template observe_global<G>([weak = entity_, f = std::forward<F>(f)](App& app) mutable -> bool {
      auto self = weak.upgrade();
      if (!self) return false;
      app.update_entity(*self, [&](T& state, Context<T>& cx) { f(state, cx); });
      return true;
    });
  }

  // `f(state, app)` when this entity is released.
  template <class F>
  Subscription on_release(F&& f) {
    auto self = entity();
    return app_->observe_release(self, std::forward<F>(f));
  }

  // Creates another entity from inside this one's update.
  template <class U, class F>
  Entity<U> new_entity(F&& build) {
    return app_->template new_entity<U>(std::forward<F>(build));
  }

 private:
  App* app_;
  WeakEntity<T> entity_;
};

template <class T, class F>
auto App::update_entity(const Entity<T>& entity, F&& f)
    -> decltype(f(std::declval<T&>(), std::declval<Context<T>&>())) {
  ++update_depth_;
  auto lease = entity_map_.lease(entity);
  struct End {
    App& app;
    Lease<T>& lease;
    ~End() {
      app.entity_map_.end_lease(std::move(lease));
      app.finish_update();
    }
  } end{*this, lease};
  Context<T> cx(*this, entity.downgrade());
  return f(lease.value(), cx);
}

template <class T, class F>
Entity<T> App::new_entity(F&& build) {
  ++update_depth_;
  Entity<T> reserved = entity_map_.reserve<T>();
  Entity<T> result = reserved;
  Context<T> cx(*this, reserved.downgrade());
  T value = build(cx);
  push_effect(Effect{Effect::EntityCreated{result, TypeId::of<T>(), current_window()}});
  (void)entity_map_.insert(std::move(reserved), std::move(value));
  finish_update();
  return result;
}

template <class G, class F>
auto App::update_global(F&& f) -> decltype(f(std::declval<G&>(), std::declval<App&>())) {
  auto it = globals_.find(TypeId::of<G>());
  if (it == globals_.end() || !it->second) {
    util::fatal(fmt::format("no global registered of type {}", type_name<G>()));
  }
  std::unique_ptr<AnyValue> leased = std::move(it->second);
  globals_.erase(it);
  leased_globals_.insert(TypeId::of<G>());
  struct Restore {
    App& app;
    std::unique_ptr<AnyValue>& leased;
    ~Restore() {
      app.leased_globals_.erase(TypeId::of<G>());
      app.push_effect(Effect{Effect::NotifyGlobalObservers{TypeId::of<G>()}});
      app.globals_[TypeId::of<G>()] = std::move(leased);
    }
  } restore{*this, leased};
  return f(static_cast<Boxed<G>*>(leased.get())->value, *this);
}

template <class F>
auto App::spawn(F&& f, std::source_location location) {
  if (quitting_) {
    QZ_LOG_TARGET(util::log::Level::Error, "duve::app", "Can't spawn on main thread after on_app_quit\n{}:{}",
                  location.file_name(), location.line());
  }
  auto job = [f = std::forward<F>(f), cx = to_async()]() mutable { return f(cx); };
  return foreground_.spawn(std::move(job), location);
}

template <class F>
util::Result<std::invoke_result_t<F&, App&>> AsyncApp::update(F&& f) const {
  auto cell = app();
  if (!cell) return std::unexpected(std::move(cell.error()));
  if constexpr (std::is_void_v<std::invoke_result_t<F&, App&>>) {
    (*cell)->update(f);
    return {};
  } else {
    return (*cell)->update(f);
  }
}

template <class T, class F>
util::Result<std::invoke_result_t<F&, T&, Context<T>&>> AsyncApp::update_entity(const WeakEntity<T>& entity,
                                                                                F&& f) const {
  auto cell = app();
  if (!cell) return std::unexpected(std::move(cell.error()));
  auto strong = entity.upgrade();
  if (!strong) return util::fail("entity released");
  using R = std::invoke_result_t<F&, T&, Context<T>&>;
  return (*cell)->borrow([&](App& app) -> util::Result<R> {
    if constexpr (std::is_void_v<R>) {
      app.update_entity(*strong, f);
      return {};
    } else {
      return app.update_entity(*strong, f);
    }
  });
}

}  // namespace duve
