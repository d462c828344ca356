#include "duve/elements/animation.h"

namespace duve {

namespace {

float seconds(scheduler::Duration d) {
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
  auto nanos = d - whole;
  return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

}  // namespace

Animation::Animation(scheduler::Duration d) : duration(d), easing(std::make_shared<const Easing>(easing::linear())) {}

namespace easing {

Easing linear() {
  return [](float t) { return t; };
}

Easing ease_out_quint() {
  return [](float t) { return 1.0f - std::pow(1.0f - t, 5.0f); };
}

Easing spring(float omega) {
  float scale = 1.0f - (1.0f + omega) * std::exp(-omega);
  return [omega, scale](float t) {
    float value = (1.0f - (1.0f + omega * t) * std::exp(-omega * t)) / scale;
    return std::min(value, 1.0f);
  };
}

}  // namespace easing

AnimationStep step_animation(std::optional<AnimationState> state, std::span<const Animation> animations,
                             scheduler::Instant now) {
  AnimationState current = state.value_or(AnimationState{now, 0});
  if (current.index >= animations.size()) util::fatal("the animation index is outside the animation list");
  const Animation& animation = animations[current.index];
  float elapsed = now < current.start ? 0.0f : seconds(now - current.start);
  float duration = seconds(animation.duration);
  // Without a length there is nothing to run through: the run is over at once.
  bool past_end = !(duration > 0.0f);
  float progress = past_end ? 1.0f : elapsed / duration;
  if (progress > 1.0f) past_end = true;

  AnimationStep step{current.index, 0.0f, false, current};
  if (past_end) {
    if (animation.oneshot) {
      progress = 1.0f;
      if (current.index + 1 < animations.size()) {
        step.next = AnimationState{now, current.index + 1};
      } else {
        step.done = true;
      }
    } else if (duration > 0.0f) {
      progress = progress - std::trunc(progress);
    }
  }
  step.eased = (*animation.easing)(progress);
  return step;
}

}  // namespace duve
