#pragma once
// Windows on the headless test platform, and `TestBox`, a small interactive
// element (style, children, hitbox, click and action handlers, key context,
// focus) that stands in for the element library's container.

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "duve/app.h"
#include "duve/test_platform.h"
#include "duve/view.h"
#include "duve/window.h"

namespace duve::testing {

struct TestBox : ParentElement<TestBox> {
  // `text` is pushed for the children.
  Style style;
  std::optional<ElementId> element_id;
  std::vector<AnyElement> children_;
  std::optional<Hsla> background;
  std::optional<KeyContext> key_context;
  std::optional<FocusHandle> focus;
  std::optional<CursorStyle> cursor;
  HitboxMode hitbox_mode = HitboxMode::Plain;
  bool wants_hitbox = false;
  std::function<void(Window&, App&)> on_click;
  // Called with every mouse event and phase (records dispatch order).
  std::function<void(const PlatformInput&, DispatchPhase, Window&, App&)> on_any_mouse;
  std::vector<std::pair<ActionTypeId, ActionListener>> action_listeners;
  std::vector<KeyListener> key_listeners;
  // Drags past 2 px start an application drag of `drag_value` shown by
  // `drag_view`.
  std::optional<int> drag_value;
  std::optional<AnyView> drag_view;
  std::function<void(Bounds<Pixels>, Window&, App&)> on_prepaint;
  std::function<void(Bounds<Pixels>, Window&, App&)> on_paint;

  TestBox() = default;
  explicit TestBox(Style s) : style(std::move(s)) {}

  void extend(std::span<AnyElement> items) {
    for (auto& item : items) children_.push_back(std::move(item));
  }

  struct Prepainted {
    std::optional<Hitbox> hitbox;
  };
  using RequestLayoutState = std::monostate;
  using PrepaintState = Prepainted;

  std::optional<ElementId> id() const { return element_id; }

  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    std::vector<LayoutId> ids;
    for (auto& child : children_) ids.push_back(child.request_layout(window, app));
    return {window.request_layout(style, ids, app), {}};
  }

  Prepainted prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, Window& window,
                      App& app) {
    if (key_context) window.set_key_context(*key_context);
    if (focus) window.set_focus_handle(*focus);
    Prepainted out;
    if (wants_hitbox || on_click || on_any_mouse || cursor || drag_value) {
      out.hitbox = window.insert_hitbox(bounds, hitbox_mode);
    }
    if (on_prepaint) on_prepaint(bounds, window, app);
    window.with_text_style(text_style(), [&] {
      for (auto& child : children_) (void)child.prepaint(window, app);
    });
    return out;
  }

  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, Prepainted& state,
             Window& window, App& app) {
    if (background) window.paint_quad(fill(bounds, solid_background(*background)));
    if (focus) window.record_tab_stop(*focus);
    if (cursor && state.hitbox) window.set_cursor_style(*cursor, &*state.hitbox);
    for (auto& [type, listener] : action_listeners) window.on_action(type, listener);
    for (auto& listener : key_listeners) window.next_frame().dispatch_tree.on_key_event(listener);
    if (on_any_mouse) {
      window.on_mouse_event<MouseDownEvent>(
          [f = on_any_mouse](const MouseDownEvent& e, DispatchPhase p, Window& w, App& a) { f(e, p, w, a); });
      window.on_mouse_event<MouseUpEvent>(
          [f = on_any_mouse](const MouseUpEvent& e, DispatchPhase p, Window& w, App& a) { f(e, p, w, a); });
    }
    if (on_click && state.hitbox) {
      auto pressed = std::make_shared<bool>(false);
      Hitbox hitbox = *state.hitbox;
      window.on_mouse_event<MouseDownEvent>([pressed, hitbox](const MouseDownEvent& e, DispatchPhase phase,
                                                              Window& window, App&) {
        if (phase == DispatchPhase::Bubble && e.button == MouseButton::Left && hitbox.is_hovered(window)) {
          *pressed = true;
        }
      });
      window.on_mouse_event<MouseUpEvent>([pressed, hitbox, f = on_click](const MouseUpEvent&, DispatchPhase phase,
                                                                          Window& window, App& app) {
        if (phase != DispatchPhase::Bubble || !*pressed) return;
        *pressed = false;
        if (hitbox.is_hovered(window)) f(window, app);
      });
    }
    if (drag_value && state.hitbox) {
      auto down = std::make_shared<std::optional<Point<Pixels>>>();
      Hitbox hitbox = *state.hitbox;
      window.on_mouse_event<MouseDownEvent>([down, hitbox](const MouseDownEvent& e, DispatchPhase phase,
                                                           Window& window, App&) {
        if (phase == DispatchPhase::Bubble && hitbox.is_hovered(window)) *down = e.position;
      });
      window.on_mouse_event<MouseMoveEvent>([down, hitbox, value = *drag_value, view = *drag_view](
                                                const MouseMoveEvent& e, DispatchPhase phase, Window& window,
                                                App& app) {
        if (phase != DispatchPhase::Bubble || !*down || app.has_active_drag()) return;
        Point<Pixels> d = e.position - **down;
        if (std::hypot(d.x.value, d.y.value) <= 2.0f) return;
        app.active_drag = AnyDrag{view, std::make_shared<int>(value), TypeId::of<int>(),
                                  e.position - hitbox.bounds.origin, std::nullopt};
        down->reset();
        window.refresh();
        app.stop_propagation();
      });
    }
    if (on_paint) on_paint(bounds, window, app);
    window.with_text_style(text_style(), [&] {
      for (auto& child : children_) child.paint(window, app);
    });
  }

  std::optional<TextStyleRefinement> text_style() const {
    return style.text.is_some() ? std::optional(style.text) : std::nullopt;
  }
};

inline Style sized(float w, float h) {
  Style s;
  s.size = {px(w), px(h)};
  return s;
}

inline Style absolute_at(float x, float y, float w, float h) {
  Style s = sized(w, h);
  s.position = Position::Absolute;
  s.inset.left = px(x);
  s.inset.top = px(y);
  return s;
}

inline Style full() {
  Style s;
  s.size = {relative(1.0f), relative(1.0f)};
  return s;
}

template <class A, class F>
std::pair<ActionTypeId, ActionListener> action_listener(F&& f) {
  return {A::action_type_id(),
          std::make_shared<const std::function<void(const Action&, DispatchPhase, Window&, App&)>>(
              [f = std::forward<F>(f)](const Action& a, DispatchPhase p, Window& w, App& app) mutable {
                f(*a.as<A>(), p, w, app);
              })};
}

// A view whose render is a callback, so each test builds its own tree.
struct ScriptedView {
  std::function<AnyElement(Window&, Context<ScriptedView>&)> build;
  int renders = 0;
  AnyElement render(Window& window, Context<ScriptedView>& cx) {
    ++renders;
    return build(window, cx);
  }
};

class WindowFixture {
 public:
  explicit WindowFixture(Size<Pixels> size = {px(800), px(600)}) : platform(std::make_shared<TestPlatform>()) {
    cell = App::new_app(platform);
    window_size = size;
  }

  // Opens a window whose root is a `ScriptedView` with `build`.
  WindowHandle<ScriptedView> open(std::function<AnyElement(Window&, Context<ScriptedView>&)> build,
                                  std::optional<Size<Pixels>> size = std::nullopt) {
    WindowOptions options;
    options.window_bounds = WindowBounds::windowed({{px(0), px(0)}, size.value_or(window_size)});
    return cell->update([&](App& app) {
      return app
          .open_window(std::move(options),
                       [&](Window&, App& app) {
                         return app.new_entity<ScriptedView>(
                             [&](Context<ScriptedView>&) { return ScriptedView{std::move(build)}; });
                       })
          .value();
    });
  }

  TestWindow& test_window(const AnyWindowHandle& handle) { return *platform->window(handle.id); }

  template <class F>
  auto update(F&& f) {
    return cell->update(std::forward<F>(f));
  }
  template <class F>
  auto update_window(const AnyWindowHandle& handle, F&& f) {
    return cell->update([&](App& app) { return app.update_window(handle, f).value(); });
  }
  int renders(const WindowHandle<ScriptedView>& handle) {
    return update_window(handle, [](Window& w, App& app) {
      return app.read_entity(Entity<ScriptedView>(w.root_view()->entity())).renders;
    });
  }
  void run_until_parked() { platform->run_until_parked(); }

  std::shared_ptr<TestPlatform> platform;
  std::shared_ptr<AppCell> cell;
  Size<Pixels> window_size;
};

}  // namespace duve::testing
