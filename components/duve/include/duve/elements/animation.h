#pragma once
// Animating any element.
//
// `with_animation` wraps an element in an `AnimationElement`. Every frame the
// wrapper works out how far the current animation has run since it started
// (its start time lives in the window's element state under the wrapper's
// id), passes that progress through the animation's easing, and lets an
// animator rebuild the wrapped element for it. While an animation runs the
// wrapper asks the window for another frame; a finished one-shot run keeps
// showing its end state and asks for nothing.
//
//   with_animation(std::move(row), "fade-in", Animation(150ms),
//                  [](Div row, float t) { return std::move(row).opacity(t); });
//
// Elements whose style can be refined (`StyleRefinable`: anything exposing
// `StyleRefinement& style()`, as `Styled` builders require) can use the
// ready-made `fade_out()` animator.
//
// Main thread only, inside the frame cycle.

#include <chrono>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "duve/element.h"
#include "duve/style.h"
#include "duve/window.h"
#include "scheduler/time.h"
#include "util/unique_function.h"

namespace duve {

using Easing = std::function<float(float)>;

// One run of an animation.
struct Animation {
  // The length of one run.
  scheduler::Duration duration;
  // True runs once and stops at the end; false repeats for ever.
  bool oneshot = true;
  std::shared_ptr<const Easing> easing;

  // One-shot, linear.
  explicit Animation(scheduler::Duration d);
  Animation repeat() const {
    Animation a = *this;
    a.oneshot = false;
    return a;
  }
  Animation with_easing(Easing e) const {
    Animation a = *this;
    a.easing = std::make_shared<const Easing>(std::move(e));
    return a;
  }
};

namespace easing {
Easing linear();
// 1 − (1 − t)^5.
Easing ease_out_quint();
// A critically damped spring of stiffness `omega`, scaled to reach 1 at t = 1.
Easing spring(float omega);
}  // namespace easing

// What an animation keeps between frames.
struct AnimationState {
  scheduler::Instant start;
  size_t index = 0;
};

// One frame's reading of an animation sequence.
struct AnimationStep {
  size_t index = 0;
  float eased = 0.0f;
  bool done = false;
  // The state to keep for the next frame.
  AnimationState next;
};

// Advances `state` (none on the first frame) of `animations` to `now`.
// A zero-length animation counts as already past its end.
AnimationStep step_animation(std::optional<AnimationState> state, std::span<const Animation> animations,
                             scheduler::Instant now);

// The animations of one element, played in order; a single one is kept
// without a heap allocation.
class AnimationList {
 public:
  explicit AnimationList(Animation only) : list_(std::array<Animation, 1>{std::move(only)}) {}
  explicit AnimationList(std::vector<Animation> sequence) : list_(std::move(sequence)) {
    if (span().empty()) util::fatal("an animation element needs at least one animation");
  }

  std::span<const Animation> span() const {
    return std::visit([](const auto& list) { return std::span<const Animation>(list); }, list_);
  }

 private:
  std::variant<std::array<Animation, 1>, std::vector<Animation>> list_;
};

// The style hook an animator can rely on to fade, move or resize an element.
template <class E>
concept StyleRefinable = requires(E& e) {
  { e.style() } -> std::same_as<StyleRefinement&>;
};

template <Element E>
class AnimationElement {
 public:
  using Animator = util::UniqueFunction<E(E, size_t, float)>;

  AnimationElement(ElementId id, E element, AnimationList animations, Animator animator)
      : id_(std::move(id)),
        element_(std::move(element)),
        animations_(std::move(animations)),
        animator_(std::move(animator)) {}

  using RequestLayoutState = AnyElement;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return id_; }

  std::pair<LayoutId, AnyElement> request_layout(const std::optional<GlobalElementId>& global_id, Window& window,
                                                 App& app) {
    if (!global_id) util::fatal("an animation element needs an element id");
    scheduler::Instant now = app.foreground_executor().now();
    auto run = [&](std::optional<AnimationState> state, Window& w) {
      AnimationStep step = step_animation(state, animations_.span(), now);
      if (!element_) util::fatal("should only be called once");
      E element = std::move(*element_);
      element_.reset();
      AnyElement produced = into_any_element(animator_(std::move(element), step.index, step.eased));
      if (!step.done) w.request_animation_frame();
      LayoutId layout_id = produced.request_layout(w, app);
      return std::pair(std::pair(layout_id, std::move(produced)), step.next);
    };
    return window.template with_element_state<AnimationState>(*global_id, run);
  }

  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, AnyElement& element, Window& window,
                          App& app) {
    (void)element.prepaint(window, app);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, AnyElement& element, std::monostate&,
             Window& window, App& app) {
    element.paint(window, app);
  }

 private:
  ElementId id_;
  std::optional<E> element_;
  AnimationList animations_;
  Animator animator_;
};

// Wraps `element` in one animation; `animator(element, eased progress)`
// returns the element to show.
template <Element E, class F>
  requires std::is_invocable_r_v<E, F&, E, float>
AnimationElement<E> with_animation(E element, ElementId id, Animation animation, F animator) {
  return AnimationElement<E>(std::move(id), std::move(element), AnimationList(std::move(animation)),
                             [animator = std::move(animator)](E e, size_t, float t) mutable {
                               return animator(std::move(e), t);
                             });
}

// Plays `animations` one after another; `animator(element, index, eased
// progress)` returns the element to show.
template <Element E, class F>
  requires std::is_invocable_r_v<E, F&, E, size_t, float>
AnimationElement<E> with_animations(E element, ElementId id, std::vector<Animation> animations, F animator) {
  return AnimationElement<E>(std::move(id), std::move(element), AnimationList(std::move(animations)),
                             std::move(animator));
}

// An animator that fades an element out: opacity 1 − progress.
inline auto fade_out() {
  return []<StyleRefinable E>(E element, float t) {
    element.style().opacity = 1.0f - t;
    return element;
  };
}

}  // namespace duve
