#pragma once
// A window whose root view renders a tree of `Div`s, driven through the test
// platform as a user would: pointer, keys, frames and the virtual clock.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "duve/elements/div.h"
#include "window/window_fixture.h"

namespace duve::testing {

// A view that draws nothing, for drags.
struct BlankView {
  Empty render(Window&, Context<BlankView>&) { return {}; }
};

// A 50 x 20 tooltip.
struct TipView {
  Div render(Window&, Context<TipView>&) { return div().w(px(50)).h(px(20)).bg(Hsla{0, 0, 0, 1}); }
};

inline Hsla color(float h) { return Hsla{h, 1.0f, 0.5f, 1.0f}; }

inline Div box_at(float x, float y, float w, float h) {
  return div().absolute().left(px(x)).top(px(y)).w(px(w)).h(px(h));
}

struct ElementFixture : WindowFixture {
  WindowHandle<ScriptedView> handle;
  TestWindow* w = nullptr;

  // The root is a full-size div holding what `build` returns.
  void open_root(std::function<AnyElement(Window&, Context<ScriptedView>&)> build) {
    handle = open([build = std::move(build)](Window& window, Context<ScriptedView>& cx) {
      return into_any_element(div().size_full().child(build(window, cx)));
    });
    w = &test_window(handle);
    frame();
  }

  void frame() {
    run_until_parked();
    w->request_frame();
  }
  void move(float x, float y) {
    w->simulate_mouse_move({px(x), px(y)});
    frame();
  }
  void down(float x, float y, MouseButton button = MouseButton::Left) {
    w->simulate_mouse_down({px(x), px(y)}, button);
    frame();
  }
  void up(float x, float y, MouseButton button = MouseButton::Left) {
    w->simulate_mouse_up({px(x), px(y)}, button);
    frame();
  }
  void advance(int ms) {
    platform->advance_clock(std::chrono::milliseconds(ms));
    frame();
  }
  const Scene& scene() { return w->last_scene(); }
  bool tooltip_shown() {
    return update_window(handle, [](Window& window, App&) { return window.tooltip_bounds().has_value(); });
  }
  bool dragging() {
    return update([](App& app) { return app.has_active_drag(); });
  }
  // The quads drawn exactly over `bounds`, in paint order.
  std::vector<Quad> quads_at(Bounds<Pixels> bounds) {
    std::vector<Quad> out;
    for (const Quad& q : scene().primitives<Quad>()) {
      if (q.bounds == bounds.scale(1.0f)) out.push_back(q);
    }
    return out;
  }
};

inline Bounds<Pixels> rect(float x, float y, float w, float h) { return {{px(x), px(y)}, {px(w), px(h)}}; }

// For elements that wrap the interactive container: `build(on_click, on_hover)`
// makes a root element at least 40 px square at the window's top-left. A
// press and release inside is one click; outside it is none; the pointer
// hovers in and out once.
template <class Build>
void expect_click_and_hover(Build build) {
  ElementFixture f;
  auto clicks = std::make_shared<int>(0);
  auto hovers = std::make_shared<std::vector<bool>>();
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return build([clicks](const ClickEvent&, Window&, App&) { ++*clicks; },
                 [hovers](bool h, Window&, App&) { hovers->push_back(h); });
  });
  f.move(10, 10);
  f.down(10, 10);
  f.up(12, 12);
  EXPECT_EQ(*clicks, 1);
  f.move(300, 300);
  f.down(300, 300);
  f.up(300, 300);
  EXPECT_EQ(*clicks, 1);
  EXPECT_EQ(*hovers, (std::vector<bool>{true, false}));
}

}  // namespace duve::testing
