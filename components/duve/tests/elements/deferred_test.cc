#include "duve/elements/deferred.h"

#include <gtest/gtest.h>

#include "elements/elements_fixture.h"

namespace duve::testing {
namespace {

const Hsla kRed{0, 1, 0.5f, 1};

TestBox recorded(std::string name, std::vector<std::string>& painted, std::vector<Bounds<Pixels>>* bounds = nullptr) {
  TestBox box(sized(100, 20));
  box.on_paint = [&painted, name](Bounds<Pixels>, Window&, App&) { painted.push_back(name); };
  if (bounds) box.on_prepaint = [bounds](Bounds<Pixels> b, Window&, App&) { bounds->push_back(b); };
  return box;
}

TEST(Deferred, TakesItsPlaceInLayoutButPaintsAboveLaterSiblings) {
  WindowFixture f;
  std::vector<std::string> painted;
  std::vector<Bounds<Pixels>> bounds;
  f.open([&](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    root.child(recorded("a", painted, &bounds));
    root.child(deferred(recorded("b", painted, &bounds)));
    root.child(recorded("c", painted, &bounds));
    return into_any_element(std::move(root));
  });
  EXPECT_EQ(painted, (std::vector<std::string>{"a", "c", "b"}));
  ASSERT_EQ(bounds.size(), 3u);
  // Prepainted in the order a, c, then the deferred b at its own place.
  EXPECT_EQ(bounds[1].origin.y, px(40));
  EXPECT_EQ(bounds[2].origin.y, px(20));
}

TEST(Deferred, DrawsInAscendingPriorityThenRecordingOrder) {
  WindowFixture f;
  std::vector<std::string> painted;
  f.open([&](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    root.child(deferred(recorded("p1", painted)).with_priority(1));
    root.child(deferred(recorded("first p0", painted)));
    root.child(deferred(recorded("second p0", painted)));
    root.child(recorded("tree", painted));
    return into_any_element(std::move(root));
  });
  EXPECT_EQ(painted, (std::vector<std::string>{"tree", "first p0", "second p0", "p1"}));
}

TEST(Deferred, EscapesItsAncestorsClippingAndOpacity) {
  WindowFixture f;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    Pane clip(column(100, 20));
    clip.clip = true;
    clip.opacity = 0.5f;
    TestBox inside(sized(300, 50));
    inside.background = kRed;
    TestBox overlay(sized(300, 50));
    overlay.background = kRed;
    clip.child(std::move(inside));
    clip.child(deferred(std::move(overlay)));
    root.child(std::move(clip));
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  std::vector<Quad> quads = w.last_scene().primitives<Quad>();
  ASSERT_EQ(quads.size(), 2u);
  std::sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.order < b.order; });
  EXPECT_EQ(quads[0].content_mask.bounds.size.width.value, 100.0f);
  EXPECT_FLOAT_EQ(quads[0].background.solid.a, 0.5f);
  EXPECT_EQ(quads[1].content_mask.bounds.size, (Size<ScaledPixels>{scaled_px(800), scaled_px(600)}));
  EXPECT_FLOAT_EQ(quads[1].background.solid.a, 1.0f);
}

TEST(Deferred, PressWhereTheOverlayCoversContentReachesTheOverlay) {
  WindowFixture f;
  std::vector<std::string> clicks;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    TestBox overlay(sized(100, 40));
    overlay.hitbox_mode = HitboxMode::BlocksMouse;
    overlay.on_click = [&](Window&, App&) { clicks.push_back("overlay"); };
    root.child(deferred(std::move(overlay)));
    // Laid out at the same place and later in the tree.
    TestBox content(absolute_at(0, 0, 100, 40));
    content.hitbox_mode = HitboxMode::BlocksMouse;
    content.on_click = [&](Window&, App&) { clicks.push_back("content"); };
    root.child(std::move(content));
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  w.simulate_mouse_move({px(10), px(10)});
  w.simulate_click({px(10), px(10)});
  EXPECT_EQ(clicks, (std::vector<std::string>{"overlay"}));
}

TEST(Deferred, OnlyPriorityOverlaysWithHitboxesBlockBrowserPassthrough) {
  struct Case {
    const char* name;
    uint64_t priority;
    bool hitboxes;
    size_t regions;
  };
  for (const Case& c : {Case{"priority 1 with two hitboxes", 1, true, 1}, Case{"priority 0", 0, true, 0},
                        Case{"no hitbox", 1, false, 0}}) {
    SCOPED_TRACE(c.name);
    WindowFixture f;
    auto handle = f.open([&](Window&, Context<ScriptedView>&) {
      Pane root(column(800, 600));
      TestBox overlay(sized(100, 40));
      overlay.wants_hitbox = c.hitboxes;
      TestBox inner(sized(20, 60));
      inner.wants_hitbox = c.hitboxes;
      overlay.child(std::move(inner));
      root.child(deferred(std::move(overlay)).with_priority(c.priority));
      return into_any_element(std::move(root));
    });
    TestWindow& w = f.test_window(handle);
    ASSERT_EQ(w.passthrough_blocking.size(), c.regions);
    if (c.regions == 1) {
      EXPECT_EQ(w.passthrough_blocking[0], (Bounds<Pixels>{{px(0), px(0)}, {px(100), px(60)}}));
    }
  }
}

}  // namespace
}  // namespace duve::testing
