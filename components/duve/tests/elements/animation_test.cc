#include "duve/elements/animation.h"

#include <gtest/gtest.h>

#include <chrono>

#include "elements/elements_fixture.h"

namespace duve::testing {
namespace {

using namespace std::chrono_literals;

TEST(Easing, CurvesMatchTheirFormulas) {
  EXPECT_FLOAT_EQ(easing::linear()(0.3f), 0.3f);
  EXPECT_FLOAT_EQ(easing::ease_out_quint()(0.5f), 0.96875f);
  Easing spring = easing::spring(9.0f);
  EXPECT_FLOAT_EQ(spring(1.0f), 1.0f);
  EXPECT_NEAR(spring(0.5f), (1.0f - 5.5f * std::exp(-4.5f)) / 0.998766f, 1e-4f);
}

TEST(StepAnimation, ProgressOnceRepeatedAndInSequence) {
  scheduler::Instant t0{};
  struct Case {
    const char* name;
    std::vector<Animation> animations;
    scheduler::Duration elapsed;
    size_t index;
    float eased;
    bool done;
    size_t next_index;
  };
  std::vector<Case> cases = {
      {"one-shot halfway", {Animation(500ms)}, 250ms, 0, 0.5f, false, 0},
      {"exactly at the end is not yet done", {Animation(500ms)}, 500ms, 0, 1.0f, false, 0},
      {"one-shot past the end", {Animation(500ms)}, 600ms, 0, 1.0f, true, 0},
      {"repeating wraps", {Animation(1s).repeat()}, 2250ms, 0, 0.25f, false, 0},
      {"sequence moves on", {Animation(1s), Animation(1s)}, 1200ms, 0, 1.0f, false, 1},
      {"eased", {Animation(1s).with_easing(easing::ease_out_quint())}, 500ms, 0, 0.96875f, false, 0},
      {"zero duration one-shot ends at once", {Animation(0ns)}, 0ns, 0, 1.0f, true, 0},
      {"zero duration repeating shows the end", {Animation(0ns).repeat()}, 5ms, 0, 1.0f, false, 0},
      {"zero duration in a sequence moves on", {Animation(0ns), Animation(1s)}, 0ns, 0, 1.0f, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimationStep step = step_animation(AnimationState{t0, 0}, c.animations, t0 + c.elapsed);
    EXPECT_EQ(step.index, c.index);
    EXPECT_FLOAT_EQ(step.eased, c.eased);
    EXPECT_EQ(step.done, c.done);
    EXPECT_EQ(step.next.index, c.next_index);
    if (c.next_index != c.index) {
      EXPECT_EQ(step.next.start, t0 + c.elapsed);
    }
  }
  // A clock reading before the start counts as no time at all.
  AnimationStep early = step_animation(AnimationState{t0 + 1s, 0}, std::vector{Animation(1s)}, t0);
  EXPECT_FLOAT_EQ(early.eased, 0.0f);
  // The first frame starts now.
  AnimationStep first = step_animation(std::nullopt, std::vector{Animation(1s)}, t0 + 3s);
  EXPECT_FLOAT_EQ(first.eased, 0.0f);
  EXPECT_EQ(first.next.start, t0 + 3s);
}

// A styled leaf whose opacity shows what the animator did.
struct Swatch {
  StyleRefinement refinement;
  std::function<void(std::optional<float>)> seen;
  StyleRefinement& style() { return refinement; }

  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    seen(refinement.opacity);
    Style style;
    style.refine(refinement);
    return {window.request_layout(style, {}, app), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&) {
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&, App&) {}
};
static_assert(StyleRefinable<Swatch>);

struct AnimatedWindow {
  WindowFixture f;
  WindowHandle<ScriptedView> handle;
  std::vector<float> opacities;
  ElementId id{SharedString("fade")};

  explicit AnimatedWindow(Animation animation) {
    handle = f.open([this, animation](Window&, Context<ScriptedView>&) {
      Swatch swatch{{}, [this](std::optional<float> o) { opacities.push_back(o.value_or(-1.0f)); }};
      return into_any_element(with_animation(std::move(swatch), id, animation, fade_out()));
    });
  }
  // Advances the virtual clock and lets the window draw if it asked to.
  void frame_after(scheduler::Duration d) {
    f.platform->advance_clock(d);
    f.test_window(handle).request_frame();
  }
};

TEST(AnimationElement, RunsOnTheVirtualClockAndStopsAskingWhenDone) {
  AnimatedWindow a(Animation(1s));
  a.frame_after(250ms);
  a.frame_after(1250ms);  // 1.5 s: finished
  a.frame_after(500ms);   // no frame was asked for
  ASSERT_EQ(a.opacities.size(), 3u);
  EXPECT_FLOAT_EQ(a.opacities[0], 1.0f);
  EXPECT_FLOAT_EQ(a.opacities[1], 0.75f);
  EXPECT_FLOAT_EQ(a.opacities[2], 0.0f);
  // A later render keeps the end state.
  a.f.update_window(a.handle, [](Window& window, App&) { window.refresh(); });
  a.frame_after(10s);
  ASSERT_EQ(a.opacities.size(), 4u);
  EXPECT_FLOAT_EQ(a.opacities[3], 0.0f);
}

TEST(AnimationElement, RepeatingKeepsAskingForFrames) {
  AnimatedWindow a(Animation(1s).repeat());
  a.frame_after(2250ms);
  a.frame_after(500ms);
  ASSERT_EQ(a.opacities.size(), 3u);
  EXPECT_FLOAT_EQ(a.opacities[1], 0.75f);
  EXPECT_FLOAT_EQ(a.opacities[2], 0.25f);
}

TEST(AnimationElement, ZeroDurationShowsTheEndWithoutDividingByZero) {
  AnimatedWindow a(Animation(0ns));
  ASSERT_EQ(a.opacities.size(), 1u);
  EXPECT_FLOAT_EQ(a.opacities[0], 0.0f);
  a.frame_after(16ms);
  EXPECT_EQ(a.opacities.size(), 1u);
}

TEST(AnimationElement, SequencePlaysOneAnimationAfterAnother) {
  WindowFixture f;
  std::vector<std::pair<size_t, float>> seen;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    Swatch swatch{{}, [](std::optional<float>) {}};
    return into_any_element(with_animations(std::move(swatch), ElementId(SharedString("seq")),
                                            {Animation(1s), Animation(1s)},
                                            [&](Swatch s, size_t index, float t) {
                                              seen.emplace_back(index, t);
                                              return s;
                                            }));
  });
  f.platform->advance_clock(1200ms);
  f.test_window(handle).request_frame();
  f.platform->advance_clock(250ms);
  f.test_window(handle).request_frame();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], (std::pair<size_t, float>{0, 1.0f}));
  EXPECT_EQ(seen[2].first, 1u);
  EXPECT_FLOAT_EQ(seen[2].second, 0.25f);
}

TEST(AnimationElement, ANewIdStartsOver) {
  AnimatedWindow a(Animation(1s));
  a.frame_after(500ms);
  a.id = ElementId(SharedString("other"));
  a.frame_after(100ms);
  ASSERT_EQ(a.opacities.size(), 3u);
  EXPECT_FLOAT_EQ(a.opacities[1], 0.5f);
  EXPECT_FLOAT_EQ(a.opacities[2], 1.0f);
}

}  // namespace
}  // namespace duve::testing
