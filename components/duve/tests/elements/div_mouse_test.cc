#include <gtest/gtest.h>

#include "duve/elements/listener.h"
#include "elements/element_fixture.h"

namespace duve::testing {
namespace {

struct Clicks {
  int count = 0;
  std::vector<size_t> click_counts;
};

Div button(std::shared_ptr<Clicks> clicks) {
  return box_at(0, 0, 100, 100).id("button").on_click([clicks](const ClickEvent& e, Window&, App&) {
    ++clicks->count;
    clicks->click_counts.push_back(e.click_count());
  });
}

TEST(DivMouse, ClickOnlyOnReleaseOverTheElement) {
  ElementFixture f;
  auto clicks = std::make_shared<Clicks>();
  f.open_root([&](Window&, Context<ScriptedView>&) { return into_any_element(button(clicks)); });

  f.down(50, 50);
  EXPECT_EQ(clicks->count, 0);
  f.up(50, 50);
  EXPECT_EQ(clicks->count, 1);

  // Released outside: no click.
  f.down(50, 50);
  f.up(300, 300);
  EXPECT_EQ(clicks->count, 1);
  // Pressed outside, released inside: no click.
  f.down(300, 300);
  f.up(50, 50);
  EXPECT_EQ(clicks->count, 1);
  // The right button presses nothing that can click.
  f.down(50, 50, MouseButton::Right);
  f.up(50, 50, MouseButton::Right);
  EXPECT_EQ(clicks->count, 1);

  // Each click carries its own press's click count.
  f.w->simulate_mouse_down({px(50), px(50)}, MouseButton::Left, 2);
  f.frame();
  f.up(50, 50);
  EXPECT_EQ(clicks->click_counts, (std::vector<size_t>{1, 2}));
}

TEST(DivMouse, WithoutAnIdClicksDoNothing) {
  ElementFixture f;
  auto clicks = std::make_shared<int>(0);
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 100, 100).on_click([clicks](const ClickEvent&, Window&, App&) { ++*clicks; }));
  });
  f.down(50, 50);
  f.up(50, 50);
  EXPECT_EQ(*clicks, 0);
}

TEST(DivMouse, DragStartsOnlyPastTheThreshold) {
  struct Case {
    float x, y;
    bool drags;
  };
  // Press at (10, 10): distances about 2.12, 1.97 and exactly 2.
  std::vector<Case> cases = {{11.5f, 11.5f, true}, {11.0f, 11.7f, false}, {12.0f, 10.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    ElementFixture f;
    auto clicks = std::make_shared<Clicks>();
    auto offset = std::make_shared<Point<Pixels>>();
    f.open_root([&](Window&, Context<ScriptedView>&) {
      return into_any_element(button(clicks).on_drag(
          7, [offset](const int& value, Point<Pixels> cursor_offset, Window&, App& app) {
            EXPECT_EQ(value, 7);
            *offset = cursor_offset;
            return AnyView::from(app.new_entity<BlankView>([](Context<BlankView>&) { return BlankView{}; }));
          }));
    });
    f.down(10, 10);
    f.w->simulate_mouse_move({px(c.x), px(c.y)}, MouseButton::Left);
    f.frame();
    EXPECT_EQ(f.dragging(), c.drags);
    f.up(c.x, c.y);
    // A drag takes the press: no click.
    EXPECT_EQ(clicks->count, c.drags ? 0 : 1);
    if (c.drags) {
      EXPECT_EQ(*offset, (Point<Pixels>{px(c.x), px(c.y)}));
    }
  }
}

TEST(DivMouse, DropRunsTheListenerUnlessThePredicateRefuses) {
  for (bool allow : {true, false}) {
    SCOPED_TRACE(allow);
    ElementFixture f;
    auto dropped = std::make_shared<std::vector<int>>();
    f.open_root([&](Window&, Context<ScriptedView>&) {
      return into_any_element(
          div()
              .child(box_at(0, 0, 50, 50).id("source").on_drag(
                  5, [](const int&, Point<Pixels>, Window&, App& app) {
                    return AnyView::from(app.new_entity<BlankView>([](Context<BlankView>&) { return BlankView{}; }));
                  }))
              .child(box_at(100, 0, 50, 50)
                         .on_drop<int>([dropped](const int& v, Window&, App&) { dropped->push_back(v); })
                         .can_drop([allow](const std::shared_ptr<void>&, Window&, App&) { return allow; })));
    });
    f.down(10, 10);
    f.w->simulate_mouse_move({px(30), px(10)}, MouseButton::Left);
    f.frame();
    f.w->simulate_mouse_move({px(120), px(10)}, MouseButton::Left);
    f.frame();
    ASSERT_TRUE(f.dragging());
    f.up(120, 10);
    EXPECT_EQ(*dropped, allow ? std::vector<int>{5} : std::vector<int>{});
    EXPECT_FALSE(f.dragging());
  }
}

// The background of the element at (0, 0, 100, 100) in the last frame.
float background_hue(ElementFixture& f) {
  std::vector<Quad> quads = f.quads_at(rect(0, 0, 100, 100));
  return quads.empty() ? -1.0f : quads[0].background.solid.h;
}

TEST(DivMouse, StateStylesLayerBaseFocusHoverPressed) {
  ElementFixture f;
  FocusHandle focus = f.update([](App& app) { return app.focus_handle(); });
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 100, 100)
                                .id("styled")
                                .track_focus(focus)
                                .bg(color(0.1f))
                                .focus([](StyleBuilder s) { return s.bg(color(0.2f)); })
                                .hover([](StyleBuilder s) { return s.bg(color(0.3f)); })
                                .active([](StyleBuilder s) { return s.bg(color(0.4f)); }));
  });
  // The pointer arrives and leaves.
  f.move(50, 50);
  f.move(500, 500);
  EXPECT_EQ(background_hue(f), 0.1f);
  f.update_window(f.handle, [&](Window& window, App& app) { window.focus(focus, app); });
  f.frame();
  EXPECT_EQ(background_hue(f), 0.2f);
  f.move(50, 50);
  EXPECT_EQ(background_hue(f), 0.3f);
  f.down(50, 50);
  EXPECT_EQ(background_hue(f), 0.4f);
  // Pressed looks last while the pointer wanders off and end with any release.
  f.move(300, 300);
  EXPECT_EQ(background_hue(f), 0.4f);
  f.up(300, 300);
  EXPECT_EQ(background_hue(f), 0.2f);
  f.move(50, 50);
  EXPECT_EQ(background_hue(f), 0.3f);
  // A right press shows pressed too.
  f.down(50, 50, MouseButton::Right);
  EXPECT_EQ(background_hue(f), 0.4f);
  f.up(50, 50, MouseButton::Right);
  EXPECT_EQ(background_hue(f), 0.3f);
}

TEST(DivMouse, GroupHoverFollowsTheGroupsHitbox) {
  ElementFixture f;
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 200, 100).group("row").child(
        div().w(px(20)).h(px(20)).bg(color(0.1f)).group_hover("row", [](StyleBuilder s) { return s.bg(color(0.5f)); })));
  });
  auto hue = [&] { return f.quads_at(rect(0, 0, 20, 20)).at(0).background.solid.h; };
  f.move(500, 500);
  EXPECT_EQ(hue(), 0.1f);
  f.move(150, 50);
  EXPECT_EQ(hue(), 0.5f);
  f.move(300, 300);
  EXPECT_EQ(hue(), 0.1f);
}

TEST(DivMouse, MouseDownFiltersButtonAndHover) {
  ElementFixture f;
  auto presses = std::make_shared<std::vector<std::string>>();
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(
        div()
            .child(box_at(0, 0, 100, 100)
                       .on_mouse_down(MouseButton::Left,
                                      [presses](const MouseDownEvent&, Window&, App&) { presses->push_back("left"); })
                       .on_mouse_down_out([presses](const MouseDownEvent&, Window&, App&) { presses->push_back("out"); }))
            .child(box_at(50, 50, 100, 100).occlude()));
  });
  f.down(10, 10, MouseButton::Right);
  f.down(10, 10);
  // Under the occluding box: not hovered, but inside the bounds.
  f.down(60, 60);
  f.down(300, 300);
  EXPECT_EQ(*presses, (std::vector<std::string>{"left", "out"}));
}

TEST(DivMouse, HoverListenerHearsChangesOnly) {
  ElementFixture f;
  auto seen = std::make_shared<std::vector<bool>>();
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(
        box_at(0, 0, 100, 100).id("hover").on_hover([seen](bool h, Window&, App&) { seen->push_back(h); }));
  });
  f.move(10, 10);
  f.move(20, 20);
  f.move(300, 300);
  EXPECT_EQ(*seen, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace duve::testing

namespace duve::testing {
namespace {

struct Counter {
  int clicks = 0;
  void clicked(const ClickEvent&, Window&, Context<Counter>&) { ++clicks; }
};

TEST(DivMouse, ViewBoundListenerUpdatesTheViewAndIgnoresAReleasedOne) {
  ElementFixture f;
  std::optional<Entity<Counter>> counter =
      f.update([](App& app) { return app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; }); });
  using Bound = decltype(listener(std::declval<Context<Counter>&>(), &Counter::clicked));
  std::optional<Bound> bound;
  f.update([&](App& app) {
    app.update_entity(*counter, [&](Counter&, Context<Counter>& cx) { bound.emplace(listener(cx, &Counter::clicked)); });
  });
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 100, 100).id("bound").on_click(*bound));
  });
  f.down(50, 50);
  f.up(50, 50);
  EXPECT_EQ(f.update([&](App& app) { return app.read_entity(*counter).clicks; }), 1);
  counter.reset();
  f.run_until_parked();
  f.down(50, 50);
  f.up(50, 50);  // the view is gone: nothing happens
}

}  // namespace
}  // namespace duve::testing

namespace duve::testing {
namespace {

TEST(DivMouse, GroupActiveStyleFollowsAPressOnTheGroup) {
  ElementFixture f;
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 200, 100).id("row").group("row").child(
        div().id("icon").w(px(20)).h(px(20)).bg(color(0.1f)).group_active("row", [](StyleBuilder s) {
          return s.bg(color(0.5f));
        })));
  });
  auto hue = [&] { return f.quads_at(rect(0, 0, 20, 20)).at(0).background.solid.h; };
  f.move(150, 50);
  f.down(150, 50);
  EXPECT_EQ(hue(), 0.5f);
  f.up(150, 50);
  EXPECT_EQ(hue(), 0.1f);
}

TEST(DivMouse, WindowControlAreaAnswersTheHitTest) {
  ElementFixture f;
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 100, 30).window_control_area(WindowControlArea::Close));
  });
  f.move(10, 10);
  EXPECT_EQ(f.w->simulate_window_control_hit_test(), std::optional<uint8_t>(1));
  f.move(300, 300);
  EXPECT_EQ(f.w->simulate_window_control_hit_test(), std::nullopt);
}

}  // namespace
}  // namespace duve::testing
