#pragma once
// Template definitions of `Window` and of the application's window
// operations; included by window.h once `Window` is complete.

#include "duve/window.h"

namespace duve {

// ---- App: window updates

template <class F>
auto App::update_window(WindowId id, F&& f) -> util::Result<std::invoke_result_t<F&, Window&, App&>> {
  using R = std::invoke_result_t<F&, Window&, App&>;
  ++update_depth_;
  std::unique_ptr<Window> window = take_window(id);
  if (!window) {
    finish_update();
    return util::fail("window not found");
  }
  window_update_stack_.push_back(id);
  std::optional<std::conditional_t<std::is_void_v<R>, std::monostate, R>> result;
  if constexpr (std::is_void_v<R>) {
    f(*window, *this);
    result.emplace();
  } else {
    result.emplace(f(*window, *this));
  }
  window_update_stack_.pop_back();
  bool returned = return_window(id, std::move(window));
  finish_update();
  if (!returned) return util::fail("window not found");
  if constexpr (std::is_void_v<R>) {
    return {};
  } else {
    return std::move(*result);
  }
}

template <class V, class F>
auto App::update_root(const WindowHandle<V>& handle, F&& f)
    -> util::Result<std::invoke_result_t<F&, V&, Window&, Context<V>&>> {
  using R = std::invoke_result_t<F&, V&, Window&, Context<V>&>;
  auto outer = update_window(handle.id, [&](Window& window, App& app) -> util::Result<R> {
    const auto& root = window.root_view();
    if (!root || root->entity().entity_type() != TypeId::of<V>()) return util::fail("root view has another type");
    Entity<V> entity(root->entity());
    if constexpr (std::is_void_v<R>) {
      app.update_entity(entity, [&](V& view, Context<V>& cx) { f(view, window, cx); });
      return {};
    } else {
      return app.update_entity(entity, [&](V& view, Context<V>& cx) { return f(view, window, cx); });
    }
  });
  if (!outer) return std::unexpected(std::move(outer.error()));
  return std::move(*outer);
}

template <class F>
auto App::open_window(WindowOptions options, F&& build_root)
    -> util::Result<WindowHandle<entity_value_t<std::invoke_result_t<F&, Window&, App&>>>> {
  using V = entity_value_t<std::invoke_result_t<F&, Window&, App&>>;
  ++update_depth_;
  WindowHandle<V> handle(reserve_window_slot());
  auto window = begin_open_window(handle, std::move(options));
  if (!window) {
    free_window_slot(handle.id);
    finish_update();
    return std::unexpected(std::move(window.error()));
  }
  window_update_stack_.push_back(handle.id);
  Entity<V> root = build_root(**window, *this);
  window_update_stack_.pop_back();
  (*window)->set_root_view(AnyView::from(root));
  finish_open_window(handle, std::move(*window));
  finish_update();
  return handle;
}

// ---- AsyncWindowContext

template <class F>
auto AsyncWindowContext::update(F&& f) const -> util::Result<std::invoke_result_t<F&, Window&, App&>> {
  auto cell = app_.app();
  if (!cell) return std::unexpected(std::move(cell.error()));
  if ((*cell)->is_borrowed()) return util::fail("already borrowed");
  return (*cell)->borrow([&](App& app) { return app.update_window(window_.id, f); });
}

// ---- Window: drawing stacks

template <class F>
decltype(auto) Window::with_element_id(std::optional<ElementId> id, F&& f) {
  if (!id) return f();
  element_id_stack_.push_back(std::move(*id));
  struct Pop {
    Window& w;
    ~Pop() { w.element_id_stack_.pop_back(); }
  } pop{*this};
  return f();
}

template <class F>
decltype(auto) Window::with_text_style(std::optional<TextStyleRefinement> style, F&& f) {
  if (!style) return f();
  text_style_stack_.push_back(std::move(*style));
  struct Pop {
    Window& w;
    ~Pop() { w.text_style_stack_.pop_back(); }
  } pop{*this};
  return f();
}

template <class F>
decltype(auto) Window::with_content_mask(std::optional<ContentMask<Pixels>> mask, F&& f) {
  if (!mask) return f();
  Bounds<Pixels> clipped = mask->bounds.intersect(content_mask().bounds);
  clipped.size = {max_of(clipped.size.width, px(0)), max_of(clipped.size.height, px(0))};
  content_masks_.push_back({clipped});
  struct Pop {
    Window& w;
    ~Pop() { w.content_masks_.pop_back(); }
  } pop{*this};
  return f();
}

template <class F>
decltype(auto) Window::with_element_offset(Point<Pixels> offset, F&& f) {
  if (offset == Point<Pixels>{}) return f();
  return with_absolute_element_offset(element_offset() + offset, std::forward<F>(f));
}

template <class F>
decltype(auto) Window::with_absolute_element_offset(Point<Pixels> offset, F&& f) {
  element_offsets_.push_back(offset);
  struct Pop {
    Window& w;
    ~Pop() { w.element_offsets_.pop_back(); }
  } pop{*this};
  return f();
}

template <class F>
decltype(auto) Window::with_rem_size(std::optional<Pixels> rem_size, F&& f) {
  if (!rem_size) return f();
  rem_size_overrides_.push_back(*rem_size);
  struct Pop {
    Window& w;
    ~Pop() { w.rem_size_overrides_.pop_back(); }
  } pop{*this};
  return f();
}

template <class F>
decltype(auto) Window::with_element_opacity(std::optional<float> opacity, F&& f) {
  if (!opacity) return f();
  float previous = element_opacity_;
  element_opacity_ = previous * *opacity;
  struct Restore {
    Window& w;
    float previous;
    ~Restore() { w.element_opacity_ = previous; }
  } restore{*this, previous};
  return f();
}

template <class F>
decltype(auto) Window::with_rendered_view(EntityId view, F&& f) {
  rendered_views_.push_back(view);
  struct Pop {
    Window& w;
    ~Pop() { w.rendered_views_.pop_back(); }
  } pop{*this};
  return f();
}

template <class F>
decltype(auto) Window::paint_layer(Bounds<Pixels> bounds, F&& f) {
  bool pushed = push_paint_layer(bounds);
  struct Pop {
    Window& w;
    bool pushed;
    ~Pop() {
      if (pushed) w.pop_paint_layer();
    }
  } pop{*this, pushed};
  return f();
}

// ---- Window: element state

template <class S, class F>
auto Window::with_element_state(const GlobalElementId& id, F&& f) {
  ElementStateKey key{id, TypeId::of<S>()};
  next_frame_->accessed_element_states.push_back(key);
  std::unique_ptr<ElementStateBox> box;
  if (auto it = next_frame_->element_states.find(key); it != next_frame_->element_states.end()) {
    box = std::move(it->second);
    next_frame_->element_states.erase(it);
  } else if (auto old = rendered_frame_->element_states.find(key); old != rendered_frame_->element_states.end()) {
    box = std::move(old->second);
    rendered_frame_->element_states.erase(old);
  }
  std::optional<S> state;
  if (box) {
    auto* typed = dynamic_cast<TypedElementStateBox<S>*>(box.get());
    if (!typed) util::fatal(fmt::format("invalid element state type for id, requested \"{}\"", type_name<S>()));
    if (!typed->value) util::fatal("reentrant call to with_element_state for the same state type and element id");
    state = std::move(typed->value);
    typed->value.reset();
  } else {
    box = std::make_unique<TypedElementStateBox<S>>();
  }
  auto [result, kept] = f(std::move(state), *this);
  static_cast<TypedElementStateBox<S>*>(box.get())->value.emplace(std::move(kept));
  next_frame_->element_states.insert_or_assign(std::move(key), std::move(box));
  return std::move(result);
}

template <class S, class F>
auto Window::with_optional_element_state(const std::optional<GlobalElementId>& id, F&& f) {
  if (!id) {
    auto [result, kept] = f(std::optional<std::optional<S>>(), *this);
    if (kept) util::fatal("you must not return state when you pass no element id");
    return std::move(result);
  }
  return with_element_state<S>(*id, [&](std::optional<S> state, Window& window) {
    auto [result, kept] = f(std::optional<std::optional<S>>(std::move(state)), window);
    if (!kept) util::fatal("you must return some state when you pass some element id");
    return std::pair(std::move(result), std::move(*kept));
  });
}

template <class T, class Init>
Entity<T> Window::use_keyed_state(ElementId key, App& app, Init&& init) {
  std::optional<EntityId> view = current_view();
  if (!view) util::fatal("use_keyed_state called while no view is drawn");
  element_id_stack_.push_back(std::move(key));
  GlobalElementId global(element_id_stack_);
  Entity<T> entity = with_element_state<Entity<T>>(global, [&](std::optional<Entity<T>> stored, Window& window) {
    if (stored) {
      Entity<T> copy = *stored;
      return std::pair(std::move(copy), std::move(*stored));
    }
    Entity<T> created = app.new_entity<T>([&](Context<T>& cx) { return init(window, cx); });
    EntityId view_id = *view;
    WeakEntity<T> weak = created.downgrade();
    app.observe_now(created.entity_id(), [weak, view_id](App& app) {
      if (!weak.upgrade()) return false;
      app.notify(view_id);
      return true;
    });
    Entity<T> copy = created;
    return std::pair(std::move(copy), std::move(created));
  });
  element_id_stack_.pop_back();
  return entity;
}

// ---- Window: listeners

template <class E, class F>
void Window::on_mouse_event(F&& listener) {
  next_frame_->mouse_listeners.emplace_back(
      [listener = std::forward<F>(listener)](const PlatformInput& event, DispatchPhase phase, Window& window,
                                             App& app) mutable {
        if (const E* e = std::get_if<E>(&event)) listener(*e, phase, window, app);
      });
}

template <class E, class F>
void Window::on_key_event(F&& listener) {
  next_frame_->dispatch_tree.on_key_event(
      std::make_shared<const std::function<void(const KeyEvent&, DispatchPhase, Window&, App&)>>(
          [listener = std::forward<F>(listener)](const KeyEvent& event, DispatchPhase phase, Window& window,
                                                 App& app) mutable {
            if (const E* e = event.as<E>()) listener(*e, phase, window, app);
          }));
}

template <class F>
void Window::on_modifiers_changed(F&& listener) {
  next_frame_->dispatch_tree.on_modifiers_changed(
      std::make_shared<const std::function<void(const ModifiersChangedEvent&, Window&, App&)>>(
          std::forward<F>(listener)));
}

template <class A, class F>
void Window::on_action(F&& listener) {
  on_action(A::action_type_id(),
            std::make_shared<const std::function<void(const Action&, DispatchPhase, Window&, App&)>>(
                [listener = std::forward<F>(listener)](const Action& action, DispatchPhase phase, Window& window,
                                                       App& app) mutable {
                  listener(*action.as<A>(), phase, window, app);
                }));
}

// ---- Window: tasks

template <class F>
auto Window::spawn(App& app, F&& f, std::source_location location) {
  auto job = [f = std::forward<F>(f), cx = to_async(app)]() mutable { return f(cx); };
  return app.foreground_executor().spawn(std::move(job), location);
}

}  // namespace duve
