#pragma once
// Builders for elements that carry an `Interactivity`.
//
// An element derives from `InteractiveElement<Self>` and exposes its record
// through `Interactivity& interactivity()`; each builder fills a field or
// appends a listener and hands the element back, like the style builders:
//
//   div().id("save").hover([](StyleBuilder s) { return s.bg(hover_bg); })
//       .on_click([](const ClickEvent&, Window&, App& app) { ... })
//
// A listener wrapper applies a fixed test (phase, button, hit test) before it
// calls the callback, so a callback sees only the events meant for it.
// Main thread only.

#include <memory>
#include <string_view>
#include <utility>

#include "duve/elements/interactivity.h"
#include "duve/styled.h"
#include "duve/window.h"
#include "util/fatal.h"

namespace duve {

// A refinement under construction, for the state-style builders.
struct StyleBuilder : Styled<StyleBuilder> {
  StyleRefinement refinement;
  StyleRefinement& style() { return refinement; }
};

namespace interactive_detail {
// The action as the listener's type; another type is a programming error.
template <class A>
const A& downcast(const Action& action) {
  const A* typed = action.as<A>();
  if (!typed) util::fatal("action listener called with an action of another type");
  return *typed;
}

template <class F>
std::unique_ptr<StyleRefinement> build_style(F&& f) {
  StyleBuilder built = std::forward<F>(f)(StyleBuilder{});
  return std::make_unique<StyleRefinement>(std::move(built.refinement));
}
}  // namespace interactive_detail

#define DUVE_COMMA ,
#define DUVE_INTERACTIVE_BUILDER(name, params, args, body) \
  Self& name params& {                                      \
    Interactivity& i = self().interactivity();              \
    body;                                                   \
    return self();                                          \
  }                                                         \
  Self&& name params&& { return std::move(this->name args); }

#define DUVE_INTERACTIVE_TEMPLATE_BUILDER(tparams, targs, name, params, args, body) \
  template <tparams>                                                        \
  Self& name params& {                                                      \
    Interactivity& i = self().interactivity();                              \
    body;                                                                   \
    return self();                                                          \
  }                                                                         \
  template <tparams>                                                        \
  Self&& name params&& {                                                    \
    return std::move(this->template name<targs> args);                      \
  }

template <class Self>
class InteractiveElement {
 public:
  // ---- identity, keys, focus
  DUVE_INTERACTIVE_BUILDER(key_context, (KeyContext context), (std::move(context)), i.key_context = std::move(context))
  // Parses "Editor mode=full"; leading white space is skipped.
  DUVE_INTERACTIVE_BUILDER(key_context, (std::string_view text), (text),
                           i.key_context = KeyContext::parse(skip_whitespace(text)))
  DUVE_INTERACTIVE_BUILDER(track_focus, (const FocusHandle& handle), (handle), i.tracked_focus_handle = handle)
  // The element gets a focus handle of its own (needs an element id).
  DUVE_INTERACTIVE_BUILDER(focusable, (), (), i.focusable = true)
  DUVE_INTERACTIVE_BUILDER(tab_index, (int64_t index), (index), i.tab_index = index)
  DUVE_INTERACTIVE_BUILDER(tab_stop, (bool stop = true), (stop), i.tab_stop = stop)
  DUVE_INTERACTIVE_BUILDER(tab_group, (), (), i.tab_group = true)
  DUVE_INTERACTIVE_BUILDER(group, (SharedString name), (std::move(name)), i.group = std::move(name))

  // ---- scrolling
  DUVE_INTERACTIVE_BUILDER(track_scroll, (const ScrollHandle& handle), (handle), i.tracked_scroll_handle = handle)
  DUVE_INTERACTIVE_BUILDER(anchor_scroll, (ScrollAnchor anchor), (std::move(anchor)),
                           i.scroll_anchor = std::move(anchor))
  DUVE_INTERACTIVE_BUILDER(overflow_scroll, (), (),
                           (i.base_style->overflow.x = Overflow::Scroll, i.base_style->overflow.y = Overflow::Scroll))
  DUVE_INTERACTIVE_BUILDER(overflow_x_scroll, (), (), i.base_style->overflow.x = Overflow::Scroll)
  DUVE_INTERACTIVE_BUILDER(overflow_y_scroll, (), (), i.base_style->overflow.y = Overflow::Scroll)

  // ---- hit testing
  // Nothing below the element counts as hovered or gets the pointer.
  DUVE_INTERACTIVE_BUILDER(occlude, (), (), i.hitbox_behavior = HitboxMode::BlocksMouse)
  // As `occlude`, but wheel events still reach scroll containers below.
  DUVE_INTERACTIVE_BUILDER(block_mouse_except_scroll, (), (), i.hitbox_behavior = HitboxMode::BlocksMouseExceptScroll)
  DUVE_INTERACTIVE_BUILDER(window_control_area, (WindowControlArea area), (area), i.window_control = area)

  // ---- state styles: `f(StyleBuilder) -> StyleBuilder`
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, hover, (F && f), (std::forward<F>(f)),
                                    i.hover_style = interactive_detail::build_style(std::forward<F>(f)))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, group_hover, (SharedString name, F&& f),
                                    (std::move(name), std::forward<F>(f)),
                                    (i.group_hover_style = GroupStyle{std::move(name), interactive_detail::build_style(
                                                                                          std::forward<F>(f))}))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, active, (F && f), (std::forward<F>(f)),
                                    i.active_style = interactive_detail::build_style(std::forward<F>(f)))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, group_active, (SharedString name, F&& f),
                                    (std::move(name), std::forward<F>(f)),
                                    (i.group_active_style = GroupStyle{std::move(name), interactive_detail::build_style(
                                                                                           std::forward<F>(f))}))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, focus, (F && f), (std::forward<F>(f)),
                                    i.focus_style = interactive_detail::build_style(std::forward<F>(f)))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, in_focus, (F && f), (std::forward<F>(f)),
                                    i.in_focus_style = interactive_detail::build_style(std::forward<F>(f)))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, focus_visible, (F && f), (std::forward<F>(f)),
                                    i.focus_visible_style = interactive_detail::build_style(std::forward<F>(f)))
  // `f(StyleBuilder, const T& dragged, Window&, App&) -> StyleBuilder` while a
  // drag of a `T` is over the element.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(
      class T DUVE_COMMA class F, T DUVE_COMMA F, drag_over, (F && f), (std::forward<F>(f)),
      i.drag_over_styles.emplace_back(
          TypeId::of<T>(), [f = std::forward<F>(f)](const std::shared_ptr<void>& value, Window& window,
                                                    App& app) mutable {
            return f(StyleBuilder{}, *static_cast<const T*>(value.get()), window, app).refinement;
          }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class T DUVE_COMMA class F, T DUVE_COMMA F, group_drag_over, (SharedString name, F&& f),
                                    (std::move(name), std::forward<F>(f)),
                                    i.group_drag_over_styles.emplace_back(
                                        TypeId::of<T>(), GroupStyle{std::move(name), interactive_detail::build_style(
                                                                                         std::forward<F>(f))}))

  // ---- mouse: callbacks take (event, window, app)
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_mouse_down, (MouseButton button, F&& f), (button, std::forward<F>(f)),
                                    i.mouse_down_listeners.emplace_back(
                                        [button, f = std::forward<F>(f)](const MouseDownEvent& e, DispatchPhase phase,
                                                                         const Hitbox& hitbox, Window& window,
                                                                         App& app) mutable {
                                          if (phase == DispatchPhase::Bubble && e.button == button &&
                                              hitbox.is_hovered(window)) {
                                            f(e, window, app);
                                          }
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_any_mouse_down, (F && f), (std::forward<F>(f)),
                                    i.mouse_down_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const MouseDownEvent& e, DispatchPhase phase,
                                                                 const Hitbox& hitbox, Window& window,
                                                                 App& app) mutable {
                                          if (phase == DispatchPhase::Bubble && hitbox.is_hovered(window)) {
                                            f(e, window, app);
                                          }
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, capture_any_mouse_down, (F && f), (std::forward<F>(f)),
                                    i.mouse_down_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const MouseDownEvent& e, DispatchPhase phase,
                                                                 const Hitbox& hitbox, Window& window,
                                                                 App& app) mutable {
                                          if (phase == DispatchPhase::Capture && hitbox.is_hovered(window)) {
                                            f(e, window, app);
                                          }
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_mouse_up, (MouseButton button, F&& f), (button, std::forward<F>(f)),
                                    i.mouse_up_listeners.emplace_back(
                                        [button, f = std::forward<F>(f)](const MouseUpEvent& e, DispatchPhase phase,
                                                                         const Hitbox& hitbox, Window& window,
                                                                         App& app) mutable {
                                          if (phase == DispatchPhase::Bubble && e.button == button &&
                                              hitbox.is_hovered(window)) {
                                            f(e, window, app);
                                          }
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_mouse_up_out, (MouseButton button, F&& f),
                                    (button, std::forward<F>(f)),
                                    i.mouse_up_listeners.emplace_back(
                                        [button, f = std::forward<F>(f)](const MouseUpEvent& e, DispatchPhase phase,
                                                                         const Hitbox& hitbox, Window& window,
                                                                         App& app) mutable {
                                          if (phase == DispatchPhase::Capture && e.button == button &&
                                              !hitbox.is_hovered(window)) {
                                            f(e, window, app);
                                          }
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, capture_any_mouse_up, (F && f), (std::forward<F>(f)),
                                    i.mouse_up_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const MouseUpEvent& e, DispatchPhase phase,
                                                                 const Hitbox& hitbox, Window& window,
                                                                 App& app) mutable {
                                          if (phase == DispatchPhase::Capture && hitbox.is_hovered(window)) {
                                            f(e, window, app);
                                          }
                                        }))
  // A press anywhere outside the element (tested against the pointer
  // position, not the hit test, so overlays do not hide it).
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_mouse_down_out, (F && f), (std::forward<F>(f)),
                                    i.mouse_down_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const MouseDownEvent& e, DispatchPhase phase,
                                                                 const Hitbox& hitbox, Window& window,
                                                                 App& app) mutable {
                                          if (phase == DispatchPhase::Capture &&
                                              !hitbox.bounds.contains(window.mouse_position())) {
                                            f(e, window, app);
                                          }
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_mouse_move, (F && f), (std::forward<F>(f)),
                                    i.mouse_move_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const MouseMoveEvent& e, DispatchPhase phase,
                                                                 const Hitbox& hitbox, Window& window,
                                                                 App& app) mutable {
                                          if (phase == DispatchPhase::Bubble && hitbox.is_hovered(window)) {
                                            f(e, window, app);
                                          }
                                        }))
  // `f(event, element bounds, const T& dragged, window, app)` on every move
  // while a drag of a `T` is active.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(
      class T DUVE_COMMA class F, T DUVE_COMMA F, on_drag_move, (F && f), (std::forward<F>(f)),
      i.mouse_move_listeners.emplace_back([f = std::forward<F>(f)](const MouseMoveEvent& e, DispatchPhase phase,
                                                                   const Hitbox& hitbox, Window& window,
                                                                   App& app) mutable {
        if (phase != DispatchPhase::Capture || !app.active_drag || app.active_drag->value_type != TypeId::of<T>()) {
          return;
        }
        std::shared_ptr<void> value = app.active_drag->value;
        f(e, hitbox.bounds, *static_cast<const T*>(value.get()), window, app);
      }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_scroll_wheel, (F && f), (std::forward<F>(f)),
                                    i.scroll_wheel_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const ScrollWheelEvent& e, DispatchPhase phase,
                                                                 const Hitbox& hitbox, Window& window,
                                                                 App& app) mutable {
                                          if (phase == DispatchPhase::Bubble && hitbox.should_handle_scroll(window)) {
                                            f(e, window, app);
                                          }
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, capture_scroll_wheel, (F && f), (std::forward<F>(f)),
                                    i.scroll_wheel_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const ScrollWheelEvent& e, DispatchPhase phase,
                                                                 const Hitbox& hitbox, Window& window,
                                                                 App& app) mutable {
                                          if (phase == DispatchPhase::Capture && hitbox.should_handle_scroll(window)) {
                                            f(e, window, app);
                                          }
                                        }))
  // `f(const ClickEvent&, window, app)`: a press and release over the element,
  // or Enter/Space released while it is focused. Needs an element id.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_click, (F && f), (std::forward<F>(f)),
                                    i.click_listeners.push_back(
                                        std::make_shared<util::UniqueFunction<void(const ClickEvent&, Window&, App&)>>(
                                            std::forward<F>(f))))
  // Dragging the element past the threshold starts an application drag of
  // `value`, shown by `f(const T&, cursor offset, window, app) -> AnyView`.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(
      class T DUVE_COMMA class F, T DUVE_COMMA F, on_drag, (T value, F&& f), (std::move(value), std::forward<F>(f)),
      (i.drag_listener = DragListener{std::make_shared<T>(std::move(value)), TypeId::of<T>(),
                                     [f = std::forward<F>(f)](const std::shared_ptr<void>& v, Point<Pixels> offset,
                                                              Window& window, App& app) mutable -> AnyView {
                                       return f(*static_cast<const T*>(v.get()), offset, window, app);
                                     }}))
  // `f(const T&, window, app)` when a drag of a `T` is released over the element.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class T DUVE_COMMA class F, T DUVE_COMMA F, on_drop, (F && f), (std::forward<F>(f)),
                                    i.drop_listeners.emplace_back(
                                        TypeId::of<T>(), [f = std::forward<F>(f)](const std::shared_ptr<void>& v,
                                                                                  Window& window, App& app) mutable {
                                          f(*static_cast<const T*>(v.get()), window, app);
                                        }))
  // `f(const std::shared_ptr<void>& dragged, window, app) -> bool`.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, can_drop, (F && f), (std::forward<F>(f)),
                                    i.can_drop_predicate = std::forward<F>(f))
  // `f(bool hovered, window, app)` when the hover changes. Needs an element id.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_hover, (F && f), (std::forward<F>(f)),
                                    i.hover_listener = std::forward<F>(f))

  // ---- keyboard and actions: callbacks take (event, window, app)
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_key_down, (F && f), (std::forward<F>(f)),
                                    i.key_down_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const KeyDownEvent& e, DispatchPhase phase,
                                                                 Window& window, App& app) mutable {
                                          if (phase == DispatchPhase::Bubble) f(e, window, app);
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, capture_key_down, (F && f), (std::forward<F>(f)),
                                    i.key_down_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const KeyDownEvent& e, DispatchPhase phase,
                                                                 Window& window, App& app) mutable {
                                          if (phase == DispatchPhase::Capture) f(e, window, app);
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_key_up, (F && f), (std::forward<F>(f)),
                                    i.key_up_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const KeyUpEvent& e, DispatchPhase phase,
                                                                 Window& window, App& app) mutable {
                                          if (phase == DispatchPhase::Bubble) f(e, window, app);
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, capture_key_up, (F && f), (std::forward<F>(f)),
                                    i.key_up_listeners.emplace_back(
                                        [f = std::forward<F>(f)](const KeyUpEvent& e, DispatchPhase phase,
                                                                 Window& window, App& app) mutable {
                                          if (phase == DispatchPhase::Capture) f(e, window, app);
                                        }))
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, on_modifiers_changed, (F && f), (std::forward<F>(f)),
                                    i.modifiers_changed_listeners.emplace_back(std::forward<F>(f)))
  // `f(const A&, window, app)` in the bubble phase: the innermost listener
  // along the focus path handles the action.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class A DUVE_COMMA class F, A DUVE_COMMA F, on_action, (F && f), (std::forward<F>(f)),
                                    i.action_listeners.emplace_back(
                                        A::action_type_id(), [f = std::forward<F>(f)](const Action& action,
                                                                                      DispatchPhase phase,
                                                                                      Window& window, App& app) mutable {
                                          const A& typed = interactive_detail::downcast<A>(action);
                                          if (phase == DispatchPhase::Bubble) f(typed, window, app);
                                        }))
  // `f(const A&, window, app)` in the capture phase; never swallows the action.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class A DUVE_COMMA class F, A DUVE_COMMA F, capture_action, (F && f), (std::forward<F>(f)),
                                    i.action_listeners.emplace_back(
                                        A::action_type_id(), [f = std::forward<F>(f)](const Action& action,
                                                                                      DispatchPhase phase,
                                                                                      Window& window, App& app) mutable {
                                          const A& typed = interactive_detail::downcast<A>(action);
                                          if (phase == DispatchPhase::Capture) {
                                            f(typed, window, app);
                                          } else {
                                            app.propagate();
                                          }
                                        }))

  // ---- tooltips: `f(window, app) -> AnyView`
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, tooltip, (F && f), (std::forward<F>(f)),
                                    (i.tooltip_builder = TooltipBuilder{
                                        std::make_shared<std::function<AnyView(Window&, App&)>>(std::forward<F>(f)),
                                        false, kTooltipDelay, true, TooltipPlacement::Above}))
  // The pointer may move into the tooltip without closing it.
  DUVE_INTERACTIVE_TEMPLATE_BUILDER(class F, F, hoverable_tooltip, (F && f), (std::forward<F>(f)),
                                    (i.tooltip_builder = TooltipBuilder{
                                        std::make_shared<std::function<AnyView(Window&, App&)>>(std::forward<F>(f)),
                                        true, kTooltipDelay, true, std::nullopt}))

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace duve

#undef DUVE_COMMA
#undef DUVE_INTERACTIVE_BUILDER
#undef DUVE_INTERACTIVE_TEMPLATE_BUILDER
