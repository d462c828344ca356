// A small counter view with a key binding and a clickable button, driven
// only through simulated input on the test window.

#include <gtest/gtest.h>

#include "test_actions.h"
#include "window/window_fixture.h"

namespace duve::testing {
namespace {

struct Counter {
  int count = 0;
  FocusHandle focus;

  AnyElement render(Window&, Context<Counter>& cx) {
    auto self = cx.weak_entity();
    TestBox root(full());
    root.key_context = KeyContext::parse("Counter");
    root.focus = focus;
    root.action_listeners.push_back(
        action_listener<test_actions::Save>([self](const test_actions::Save&, DispatchPhase phase, Window&, App& app) {
          if (phase != DispatchPhase::Bubble) return;
          if (auto counter = self.upgrade()) {
            app.update_entity(*counter, [](Counter& c, Context<Counter>& cx) {
              ++c.count;
              cx.notify();
            });
          }
        }));
    TestBox button(absolute_at(10, 10, 80, 30));
    button.background = Hsla{0.6f, 0.5f, 0.5f, 1};
    button.cursor = CursorStyle::PointingHand;
    button.on_click = [self](Window&, App& app) {
      if (auto counter = self.upgrade()) {
        app.update_entity(*counter, [](Counter& c, Context<Counter>& cx) {
          c.count += 10;
          cx.notify();
        });
      }
    };
    root.child(std::move(button));
    // One quad per ten of the count: what the frame shows of the state.
    for (int i = 0; i < count / 10; ++i) {
      TestBox mark(absolute_at(10 + 12.0f * static_cast<float>(i), 60, 10, 10));
      mark.background = Hsla{0, 0, 0, 1};
      root.child(std::move(mark));
    }
    return into_any_element(std::move(root));
  }
};

TEST(EndToEnd, KeyBindingAndClickUpdateTheViewAndTheNextFrameShowsIt) {
  auto platform = std::make_shared<TestPlatform>();
  auto cell = App::new_app(platform);
  WindowHandle<Counter> handle = cell->update([](App& app) {
    app.bind_keys({KeyBinding("ctrl-s", test_actions::Save(), "Counter")});
    WindowOptions options;
    options.window_bounds = WindowBounds::windowed({{px(0), px(0)}, {px(400), px(300)}});
    return app
        .open_window(options,
                     [](Window& window, App& app) {
                       FocusHandle focus = app.focus_handle();
                       window.focus(focus, app);
                       return app.new_entity<Counter>([&](Context<Counter>&) { return Counter{0, focus}; });
                     })
        .value();
  });
  TestWindow& window = *platform->window(handle.id);
  auto count = [&] {
    return cell->update([&](App& app) {
      return app.update_root(handle, [](Counter& c, Window&, Context<Counter>&) { return c.count; }).value();
    });
  };
  window.request_frame();
  size_t base_quads = window.last_scene().primitives<Quad>().size();

  window.simulate_keystrokes("ctrl-s");
  window.simulate_keystrokes("ctrl-s");
  EXPECT_EQ(count(), 2);

  window.simulate_click({px(20), px(20)});
  EXPECT_EQ(count(), 12);
  // The pointer over the button asks for a pointing hand.
  EXPECT_EQ(platform->cursor_styles.back(), static_cast<uint8_t>(CursorStyle::PointingHand));

  window.request_frame();
  EXPECT_EQ(window.last_scene().primitives<Quad>().size(), base_quads + 1);

  // A click outside the button does nothing; the frame stays as it was.
  size_t draws = window.draw_count;
  window.simulate_click({px(300), px(250)});
  window.request_frame();
  EXPECT_EQ(count(), 12);
  EXPECT_EQ(window.draw_count, draws);

  // Closing the window drops it and its root view.
  window.simulate_close();
  EXPECT_EQ(platform->window(handle.id), nullptr);
  EXPECT_TRUE(cell->update([](App& app) { return app.windows().empty(); }));
}

}  // namespace
}  // namespace duve::testing
