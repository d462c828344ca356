#include <gtest/gtest.h>

#include "window/window_fixture.h"

namespace duve::testing {
namespace {

TEST(HitTest, TopmostFirstWithHoverCountByMode) {
  struct Case {
    const char* name;
    std::vector<std::pair<Bounds<Pixels>, HitboxMode>> hitboxes;
    Point<Pixels> point;
    std::vector<HitboxId> ids;
    size_t hover_count;
  };
  Bounds<Pixels> b{{px(0), px(0)}, {px(10), px(10)}};
  std::vector<Case> cases = {
      {"plain stack", {{b, HitboxMode::Plain}, {b, HitboxMode::Plain}}, {px(5), px(5)}, {2, 1}, 2},
      {"blocks except scroll",
       {{b, HitboxMode::Plain}, {b, HitboxMode::BlocksMouseExceptScroll}, {b, HitboxMode::Plain}},
       {px(5), px(5)},
       {3, 2, 1},
       2},
      {"blocks mouse", {{b, HitboxMode::Plain}, {b, HitboxMode::BlocksMouse}}, {px(5), px(5)}, {2}, 1},
      {"left and top edges hit", {{b, HitboxMode::Plain}}, {px(0), px(0)}, {1}, 1},
      {"right and bottom edges miss", {{b, HitboxMode::Plain}}, {px(10), px(5)}, {}, 0},
      {"no hitboxes", {}, {px(5), px(5)}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame(SharedKeymap::create(), std::make_shared<const ActionRegistry>());
    HitboxId id = 0;
    for (const auto& [bounds, mode] : c.hitboxes) frame.hitboxes.push_back(Hitbox{++id, bounds, {bounds}, mode});
    HitTestResult result = frame.hit_test(c.point);
    EXPECT_EQ(result.hitbox_ids, c.ids);
    EXPECT_EQ(result.hover_count, c.hover_count);
  }
  // A hitbox whose mask misses its bounds is never hit.
  Frame frame(SharedKeymap::create(), std::make_shared<const ActionRegistry>());
  frame.hitboxes.push_back(Hitbox{1, b, {{{px(20), px(20)}, {px(5), px(5)}}}, HitboxMode::Plain});
  EXPECT_TRUE(frame.hit_test({px(5), px(5)}).hitbox_ids.empty());
}

TEST(DrawOrder, OverlappingPrimitivesFollowPaintOrderAndDisjointOnesShare) {
  WindowFixture f;
  auto quad_at = [](float x, float y) {
    TestBox box(absolute_at(x, y, 10, 10));
    box.background = Hsla{0, 0, 0, 1};
    return box;
  };
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.child(quad_at(0, 0));    // A: 1
    root.child(quad_at(5, 5));    // B overlaps A: 2
    root.child(quad_at(100, 0));  // C alone: 1
    root.child(quad_at(10, -5));  // D only touches A and B along edges: 1
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  std::vector<uint32_t> orders;
  for (const Quad& q : w.last_scene().primitives<Quad>()) orders.push_back(q.order);
  std::sort(orders.begin(), orders.end());
  EXPECT_EQ(orders, (std::vector<uint32_t>{1, 1, 1, 2}));
}

TEST(MouseDispatch, CaptureRootFirstThenBubbleInnermostFirst) {
  WindowFixture f;
  std::vector<std::string> calls;
  bool stop_in_capture = false;
  auto recorder = [&](std::string name) {
    return [&calls, &stop_in_capture, name](const PlatformInput& e, DispatchPhase phase, Window&, App& app) {
      if (!std::holds_alternative<MouseDownEvent>(e)) return;
      calls.push_back(name + (phase == DispatchPhase::Capture ? ":capture" : ":bubble"));
      if (stop_in_capture && phase == DispatchPhase::Capture && name == "outer") app.stop_propagation();
    };
  };
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox outer(sized(100, 100));
    outer.on_any_mouse = recorder("outer");
    TestBox inner(sized(50, 50));
    inner.on_any_mouse = recorder("inner");
    outer.child(std::move(inner));
    return into_any_element(std::move(outer));
  });
  TestWindow& w = f.test_window(handle);
  w.simulate_mouse_down({px(10), px(10)});
  EXPECT_EQ(calls, (std::vector<std::string>{"outer:capture", "inner:capture", "inner:bubble", "outer:bubble"}));
  calls.clear();
  stop_in_capture = true;
  auto result = w.simulate_input(MouseDownEvent{MouseButton::Left, {px(10), px(10)}, {}, 1, false});
  EXPECT_EQ(calls, (std::vector<std::string>{"outer:capture"}));
  EXPECT_FALSE(result.propagate);
}

TEST(MouseDispatch, HoverChangesSetThePointerShapeOnlyInTheActiveWindow) {
  WindowFixture f;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    TestBox button(absolute_at(0, 0, 20, 20));
    button.cursor = CursorStyle::PointingHand;
    root.child(std::move(button));
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.simulate_mouse_move({px(300), px(300)});
  f.platform->cursor_styles.clear();
  w.simulate_mouse_move({px(5), px(5)});
  ASSERT_FALSE(f.platform->cursor_styles.empty());
  EXPECT_EQ(f.platform->cursor_styles.back(), static_cast<uint8_t>(CursorStyle::PointingHand));
  // Same hit test: the shape is left alone.
  size_t count = f.platform->cursor_styles.size();
  w.simulate_mouse_move({px(6), px(6)});
  EXPECT_EQ(f.platform->cursor_styles.size(), count);
  w.simulate_active(false);
  f.platform->cursor_styles.clear();
  w.simulate_mouse_move({px(300), px(300)});
  EXPECT_TRUE(f.platform->cursor_styles.empty());
  EXPECT_TRUE(f.update_window(handle, [](Window& window, App&) { return window.mouse_hit_test().hitbox_ids.empty(); }));
}

TEST(MouseDispatch, DragStartsPastTwoPixelsAndEndsOnMouseUp) {
  struct DragPreview {
    Empty render(Window&, Context<DragPreview>&) { return {}; }
  };
  WindowFixture f;
  auto preview = f.update([](App& app) { return app.new_entity<DragPreview>([](Context<DragPreview>&) { return DragPreview{}; }); });
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    TestBox source(absolute_at(10, 10, 40, 40));
    source.drag_value = 42;
    source.drag_view = AnyView::from(preview);
    root.child(std::move(source));
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.simulate_mouse_move({px(20), px(20)});
  w.simulate_mouse_down({px(20), px(20)});
  w.simulate_mouse_move({px(21), px(21)}, MouseButton::Left);  // 1.41 px
  EXPECT_FALSE(f.update([](App& app) { return app.has_active_drag(); }));
  w.simulate_mouse_move({px(22), px(20)}, MouseButton::Left);  // 2 px: not past
  EXPECT_FALSE(f.update([](App& app) { return app.has_active_drag(); }));
  w.simulate_mouse_move({px(23), px(20)}, MouseButton::Left);  // 3 px
  EXPECT_TRUE(f.update([](App& app) { return app.has_active_drag(); }));
  EXPECT_EQ(f.update([](App& app) { return app.active_drag->cursor_offset; }), (Point<Pixels>{px(13), px(10)}));
  w.simulate_mouse_up({px(60), px(60)});
  EXPECT_FALSE(f.update([](App& app) { return app.has_active_drag(); }));
}

TEST(MouseDispatch, FileDragEntersAsADragAndSubmitsAsAMouseUp) {
  WindowFixture f;
  std::vector<std::string> seen;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.on_paint = [&](Bounds<Pixels>, Window& window, App&) {
      window.on_mouse_event<MouseMoveEvent>([&](const MouseMoveEvent& e, DispatchPhase phase, Window&, App& app) {
        if (phase == DispatchPhase::Bubble) seen.push_back(fmt::format("move drag={}", app.has_active_drag()));
        (void)e;
      });
      window.on_mouse_event<MouseUpEvent>([&](const MouseUpEvent& e, DispatchPhase phase, Window&, App& app) {
        if (phase != DispatchPhase::Bubble) return;
        auto* paths = app.active_drag && app.active_drag->value_type == TypeId::of<ExternalPaths>()
                          ? static_cast<ExternalPaths*>(app.active_drag->value.get())
                          : nullptr;
        seen.push_back(fmt::format("up clicks={} paths={}", e.click_count, paths ? paths->paths.size() : 0));
      });
    };
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.simulate_file_drop({px(30), px(30)}, {"/tmp/a.txt", "/tmp/b.txt"});
  EXPECT_EQ(seen, (std::vector<std::string>{"move drag=true", "move drag=true", "up clicks=1 paths=2"}));
  EXPECT_FALSE(f.update([](App& app) { return app.has_active_drag(); }));
  EXPECT_EQ(f.platform->activations, (std::vector<bool>{true}));
}

TEST(MouseDispatch, ExitUpdatesModifiersButNotThePosition) {
  WindowFixture f;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) { return into_any_element(TestBox(full())); });
  TestWindow& w = f.test_window(handle);
  w.simulate_mouse_move({px(5), px(5)});
  KeyModifiers shift;
  shift.shift = true;
  w.simulate_input(MouseExitEvent{{px(99), px(99)}, std::nullopt, shift});
  auto state = f.update_window(handle, [](Window& window, App&) { return std::pair(window.mouse_position(), window.modifiers()); });
  EXPECT_EQ(state.first, (Point<Pixels>{px(5), px(5)}));
  EXPECT_TRUE(state.second.shift);
}

TEST(InputBurst, SixInputsWithin100MsWhileDirtySustainPresenting) {
  InputBurstTracker tracker;
  scheduler::Instant t0{};
  for (int i = 0; i < 5; ++i) tracker.record(t0 + std::chrono::milliseconds(i * 10));
  EXPECT_EQ(tracker.sustain_until, scheduler::Instant{});
  tracker.record(t0 + std::chrono::milliseconds(50));
  EXPECT_EQ(tracker.sustain_until, t0 + std::chrono::milliseconds(300));
  // Old instants fall out of the window.
  InputBurstTracker slow;
  for (int i = 0; i < 6; ++i) slow.record(t0 + std::chrono::milliseconds(i * 30));
  EXPECT_EQ(slow.sustain_until, scheduler::Instant{});
}

}  // namespace
}  // namespace duve::testing
