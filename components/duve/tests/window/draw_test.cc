#include <gtest/gtest.h>

#include "window/window_fixture.h"

namespace duve::testing {
namespace {

struct Model {
  int value = 0;
};

AnyElement colored_box(Hsla color) {
  TestBox box(sized(10, 10));
  box.background = color;
  return into_any_element(std::move(box));
}

TEST(Draw, OpeningDrawsTheFirstFrameAndTheFirstRequestOnlyPresentsIt) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) { return colored_box(Hsla{0, 0, 0, 1}); });
  TestWindow& w = f.test_window(handle);
  EXPECT_EQ(f.renders(handle), 1);
  EXPECT_EQ(w.draw_count, 0u);

  w.request_frame();
  EXPECT_EQ(f.renders(handle), 1);
  EXPECT_EQ(w.draw_count, 1u);
  EXPECT_EQ(w.last_scene().primitives<Quad>().size(), 1u);
  EXPECT_EQ(w.completed_frames, 1u);

  // Nothing changed: only the frame completion runs.
  w.request_frame();
  w.request_frame();
  EXPECT_EQ(w.draw_count, 1u);
  EXPECT_EQ(f.renders(handle), 1);
  EXPECT_EQ(w.completed_frames, 3u);
}

TEST(Draw, RefreshDrawsAndPresentsOnce) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) { return colored_box(Hsla{0, 0, 0, 1}); });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  f.update_window(handle, [](Window& window, App&) { window.refresh(); });
  w.request_frame();
  EXPECT_EQ(f.renders(handle), 2);
  EXPECT_EQ(w.draw_count, 2u);
  w.request_frame();
  EXPECT_EQ(w.draw_count, 2u);
}

TEST(Draw, NextFrameCallbackThatRefreshesIsDrawnInTheSameFrame) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) { return colored_box(Hsla{0, 0, 0, 1}); });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  f.update_window(handle, [](Window& window, App&) {
    window.on_next_frame([](Window& window, App&) { window.refresh(); });
  });
  w.request_frame();
  EXPECT_EQ(f.renders(handle), 2);
  EXPECT_EQ(w.draw_count, 2u);
}

TEST(Draw, ThermalThrottlingSkipsFramesWithin16Ms) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) { return colored_box(Hsla{0, 0, 0, 1}); });
  TestWindow& w = f.test_window(handle);
  f.platform->thermal = 3;
  w.request_frame();
  EXPECT_EQ(w.draw_count, 1u);
  int ran = 0;
  f.update_window(handle, [&](Window& window, App&) {
    window.on_next_frame([&](Window&, App&) { ++ran; });
    window.refresh();
  });
  f.platform->advance_clock(std::chrono::milliseconds(10));
  w.request_frame();
  EXPECT_EQ(w.draw_count, 1u);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(w.completed_frames, 2u);
  f.platform->advance_clock(std::chrono::milliseconds(10));
  w.request_frame();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(w.draw_count, 2u);
}

TEST(Draw, OnlyWindowsWhoseLastFrameReadAnEntityRedraw) {
  WindowFixture f;
  Entity<Model> a = f.update([](App& app) { return app.new_entity<Model>([](Context<Model>&) { return Model{}; }); });
  Entity<Model> b = f.update([](App& app) { return app.new_entity<Model>([](Context<Model>&) { return Model{}; }); });
  auto reader = [](Entity<Model> model) {
    return [model](Window&, Context<ScriptedView>& cx) {
      (void)cx->read_entity(model).value;
      return colored_box(Hsla{0, 0, 0, 1});
    };
  };
  auto wa = f.open(reader(a));
  auto wb = f.open(reader(b));
  f.test_window(wa).request_frame();
  f.test_window(wb).request_frame();

  f.update([&](App& app) { app.update_entity(a, [](Model& m, Context<Model>& cx) { ++m.value; cx.notify(); }); });
  f.test_window(wa).request_frame();
  f.test_window(wb).request_frame();
  EXPECT_EQ(f.renders(wa), 2);
  EXPECT_EQ(f.renders(wb), 1);
}

TEST(Draw, NotifyDuringADrawIsShownByTheNextFrame) {
  WindowFixture f;
  Entity<Model> model =
      f.update([](App& app) { return app.new_entity<Model>([](Context<Model>&) { return Model{}; }); });
  int observed = 0;
  auto sub =
      f.update([&](App& app) { return app.observe(model, [&](Entity<Model>, App&) { return ++observed, true; }); });
  bool change_while_drawing = false;
  auto handle = f.open([&](Window&, Context<ScriptedView>& cx) {
    (void)cx->read_entity(model);
    TestBox box(sized(10, 10));
    box.on_prepaint = [&, model](Bounds<Pixels>, Window&, App& app) {
      if (!change_while_drawing) return;
      change_while_drawing = false;
      app.update_entity(model, [](Model& m, Context<Model>& cx) { ++m.value, cx.notify(); });
    };
    return into_any_element(std::move(box));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  change_while_drawing = true;
  f.update_window(handle, [](Window& window, App&) { window.refresh(); });
  w.request_frame();
  EXPECT_EQ(f.renders(handle), 2);
  // Not lost: the observers ran and the window draws again.
  EXPECT_EQ(observed, 1);
  EXPECT_TRUE(f.update_window(handle, [](Window& window, App&) { return window.invalidator()->dirty; }));
  w.request_frame();
  EXPECT_EQ(f.renders(handle), 3);
}

// Lays an element out so that it can be deferred from a prepaint.
AnyElement laid_out(AnyElement element, Window& window, App& app) {
  (void)element.layout_as_root({AvailableSpace::min_content(), AvailableSpace::min_content()}, window, app);
  return element;
}

TEST(Draw, DeferredDrawsArePaintedByPriorityAboveTheTree) {
  WindowFixture f;
  std::vector<int> painted;
  auto deferred = [&](int tag, Window& window, App& app) {
    TestBox box(sized(10, 10));
    box.on_paint = [&, tag](Bounds<Pixels>, Window&, App&) { painted.push_back(tag); };
    box.background = Hsla{0, 0, 0, 1};
    return laid_out(into_any_element(std::move(box)), window, app);
  };
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.on_prepaint = [&](Bounds<Pixels>, Window& window, App& app) {
      window.defer_draw(deferred(1, window, app), {px(0), px(0)}, 1);
      window.defer_draw(deferred(2, window, app), {px(0), px(0)}, 0);
      window.defer_draw(deferred(3, window, app), {px(5), px(5)}, 1);
    };
    root.on_paint = [&](Bounds<Pixels>, Window&, App&) { painted.push_back(0); };
    return into_any_element(std::move(root));
  });
  EXPECT_EQ(painted, (std::vector<int>{0, 2, 1, 3}));
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  const auto& quads = w.last_scene().primitives<Quad>();
  ASSERT_EQ(quads.size(), 3u);
  // The third overlaps the first and is drawn above it.
  EXPECT_LT(quads[0].order, quads[2].order);
}

TEST(Draw, PriorityDeferredDrawsBlockBrowserPassthroughOverTheirHitboxes) {
  WindowFixture f;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.on_prepaint = [&](Bounds<Pixels>, Window& window, App& app) {
      for (uint64_t priority : {0u, 1u}) {
        TestBox overlay(sized(20, 10));
        overlay.wants_hitbox = true;
        overlay.on_prepaint = [](Bounds<Pixels> b, Window& window, App&) {
          window.insert_hitbox({{b.origin.x + px(30), b.origin.y}, b.size}, HitboxMode::Plain);
        };
        window.defer_draw(laid_out(into_any_element(std::move(overlay)), window, app), {px(10), px(10)}, priority);
      }
      window.set_input_passthrough_region({{px(0), px(0)}, {px(400), px(400)}});
    };
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  ASSERT_EQ(w.passthrough_blocking.size(), 1u);
  EXPECT_EQ(w.passthrough_blocking[0], (Bounds<Pixels>{{px(10), px(10)}, {px(50), px(10)}}));
  EXPECT_EQ(w.passthrough_region, (Bounds<Pixels>{{px(0), px(0)}, {px(400), px(400)}}));
}

TEST(DrawDeathTest, DeferringWhileDeferredDrawsArePrepaintedIsFatal) {
  EXPECT_DEATH(
      {
        WindowFixture f;
        f.open([&](Window&, Context<ScriptedView>&) {
          TestBox root(full());
          root.on_prepaint = [](Bounds<Pixels>, Window& window, App& app) {
            TestBox inner(sized(1, 1));
            inner.on_prepaint = [](Bounds<Pixels>, Window& window, App& app) {
              window.defer_draw(laid_out(into_any_element(TestBox(sized(1, 1))), window, app), {}, 0);
            };
            window.defer_draw(laid_out(into_any_element(std::move(inner)), window, app), {}, 0);
          };
          return into_any_element(std::move(root));
        });
      },
      "cannot call defer_draw during deferred drawing");
}

// ---- element state

struct Tally {
  int value = 0;
};

TEST(ElementState, LivesWhileAccessedAndIsKeyedByIdAndType) {
  WindowFixture f;
  bool draw_child = true;
  std::vector<std::optional<int>> seen;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    if (draw_child) {
      TestBox child(sized(10, 10));
      child.element_id = ElementId("child");
      child.on_prepaint = [&](Bounds<Pixels>, Window& window, App&) {
        GlobalElementId id(window.element_id_stack());
        window.with_element_state<Tally>(id, [&](std::optional<Tally> state, Window&) {
          seen.push_back(state ? std::optional(state->value) : std::nullopt);
          Tally next{state ? state->value + 1 : 1};
          return std::pair(0, next);
        });
        // Same id, another type: an independent state.
        window.with_element_state<int>(id, [&](std::optional<int> state, Window&) {
          EXPECT_EQ(state.value_or(100), state ? *state : 100);
          return std::pair(0, 7);
        });
      };
      root.child(std::move(child));
    }
    return into_any_element(std::move(root));
  });
  auto redraw = [&] {
    f.update_window(handle, [](Window& w, App&) { w.refresh(); });
    f.test_window(handle).request_frame();
  };
  redraw();
  redraw();
  EXPECT_EQ(seen, (std::vector<std::optional<int>>{std::nullopt, 1, 2}));
  draw_child = false;
  redraw();
  draw_child = true;
  redraw();
  EXPECT_EQ(seen.back(), std::nullopt);
}

TEST(ElementStateDeathTest, ReturningNoStateForAnIdIsFatal) {
  EXPECT_DEATH(
      {
        WindowFixture f;
        f.open([&](Window&, Context<ScriptedView>&) {
          TestBox root(full());
          root.on_prepaint = [](Bounds<Pixels>, Window& window, App&) {
            window.with_optional_element_state<int>(
                GlobalElementId(std::vector<ElementId>{ElementId("x")}),
                [](std::optional<std::optional<int>>, Window&) { return std::pair(0, std::optional<int>()); });
          };
          return into_any_element(std::move(root));
        });
      },
      "you must return some state when you pass some element id");
}

TEST(ElementState, KeyedStateIsOneEntityPerPlaceAndNotifiesTheView) {
  WindowFixture f;
  std::vector<EntityId> ids;
  std::optional<Entity<Tally>> kept;
  auto handle = f.open([&](Window& window, Context<ScriptedView>& cx) {
    auto state = window.use_keyed_state<Tally>(ElementId("counter"), *cx, [](Window&, Context<Tally>&) { return Tally{}; });
    ids.push_back(state.entity_id());
    kept = state;
    window.with_element_id(ElementId("other"), [&] {
      auto other = window.use_keyed_state<Tally>(ElementId("counter"), *cx, [](Window&, Context<Tally>&) { return Tally{}; });
      EXPECT_NE(other.entity_id(), state.entity_id());
    });
    return colored_box(Hsla{0, 0, 0, 1});
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  EXPECT_EQ(f.renders(handle), 1);
  f.update([&](App& app) { app.update_entity(*kept, [](Tally& t, Context<Tally>& cx) { ++t.value, cx.notify(); }); });
  w.request_frame();
  EXPECT_EQ(f.renders(handle), 2);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], ids[1]);
}

// ---- focus events

TEST(Focus, FocusLostRunsBeforeFocusListenersWhenTheFocusedElementDisappears) {
  WindowFixture f;
  FocusHandle focus = f.update([](App& app) { return app.focus_handle(); });
  bool show = true;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    if (show) {
      TestBox child(sized(10, 10));
      child.focus = focus;
      root.child(std::move(child));
    }
    return into_any_element(std::move(root));
  });
  std::vector<std::string> events;
  Subscription lost, changed;
  f.update_window(handle, [&](Window& window, App& app) {
    lost = window.on_focus_lost([&](Window&, App&) { return events.push_back("lost"), true; });
    auto inserted = window.new_focus_listener([&](const WindowFocusEvent& e, Window&, App&) {
      events.push_back(fmt::format("focus {}->{}", e.previous_focus_path.size(), e.current_focus_path.size()));
      return true;
    });
    inserted.activate();
    changed = std::move(inserted.subscription);
    window.focus(focus, app);
  });
  f.test_window(handle).request_frame();
  EXPECT_EQ(events, (std::vector<std::string>{"focus 0->1"}));
  events.clear();
  show = false;
  f.update_window(handle, [](Window& w, App&) { w.refresh(); });
  f.test_window(handle).request_frame();
  EXPECT_EQ(events, (std::vector<std::string>{"lost", "focus 1->0"}));
}

TEST(Focus, InactiveWindowReportsAnEmptyCurrentPath) {
  WindowFixture f;
  FocusHandle focus = f.update([](App& app) { return app.focus_handle(); });
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox child(sized(10, 10));
    child.focus = focus;
    return into_any_element(std::move(child));
  });
  std::vector<std::pair<size_t, size_t>> events;
  Subscription sub;
  bool lost = false;
  Subscription lost_sub;
  f.update_window(handle, [&](Window& window, App& app) {
    auto inserted = window.new_focus_listener([&](const WindowFocusEvent& e, Window&, App&) {
      events.emplace_back(e.previous_focus_path.size(), e.current_focus_path.size());
      return true;
    });
    inserted.activate();
    sub = std::move(inserted.subscription);
    lost_sub = window.on_focus_lost([&](Window&, App&) { return lost = true; });
    window.focus(focus, app);
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  w.simulate_active(false);
  w.request_frame();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], (std::pair<size_t, size_t>{1, 0}));
  EXPECT_FALSE(lost);
}

TEST(Focus, DroppedHandleLosesFocusAtTheNextFlush) {
  WindowFixture f;
  std::optional<FocusHandle> focus = f.update([](App& app) { return app.focus_handle(); });
  FocusId id = focus->id();
  auto handle = f.open([&](Window&, Context<ScriptedView>&) { return colored_box(Hsla{0, 0, 0, 1}); });
  f.update_window(handle, [&](Window& window, App& app) { window.focus(*focus, app); });
  f.test_window(handle).request_frame();
  f.update([&](App& app) {
    return app.update_window(handle, [&](Window& window, App&) {
      focus.reset();
      // Refused at once, still stored until the flush.
      EXPECT_EQ(window.focused_id(), id);
      EXPECT_FALSE(window.focus_contains_focused(id));
    });
  });
  EXPECT_FALSE(f.update_window(handle, [](Window& w, App&) { return w.focused_id().has_value(); }));
  EXPECT_TRUE(f.update_window(handle, [](Window& w, App&) { return w.invalidator()->dirty; }));
  // The slot is reused with a new version.
  FocusHandle next = f.update([](App& app) { return app.focus_handle(); });
  EXPECT_EQ(next.id().index, id.index);
  EXPECT_NE(next.id().version, id.version);
}

}  // namespace
}  // namespace duve::testing
