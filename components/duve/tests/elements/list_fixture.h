#pragma once
// A window whose root is one full-size `List` over items of given heights,
// on the headless test platform: records which items were rendered and
// where each placed item was prepainted.

#include <functional>
#include <map>
#include <vector>

#include "duve/elements/list.h"
#include "window/window_fixture.h"

namespace duve::testing {

struct ListOptions {
  std::optional<float> padding;
  // Puts an element over the list that lets only wheel events through.
  bool cover = false;
  ListSizing sizing = ListSizing::StyleOnly;
};

struct ListHarness {
  ListHarness(std::vector<float> item_heights, ListAnchor anchor, float overscan, ListOptions options = {})
      : f({px(300), px(400)}), state(item_heights.size(), anchor, px(overscan)), heights(std::move(item_heights)),
        padding(options.padding), cover(options.cover), sizing(options.sizing) {
    handle = f.open([this](Window&, Context<ScriptedView>&) {
      List list(state, [this](uint64_t ix, Window& window, App&) {
        rendered.push_back(ix);
        if (on_render) on_render(ix, window);
        TestBox box(sized(100, heights.at(ix)));
        box.on_prepaint = [this, ix](Bounds<Pixels> bounds, Window& window, App&) {
          placed[ix] = bounds;
          if (auto it = autoscroll_from.find(ix); it != autoscroll_from.end()) {
            window.request_autoscroll({bounds.origin + it->second.origin, it->second.size});
          }
        };
        if (decorate) decorate(ix, box);
        return into_any_element(std::move(box));
      });
      list.w(relative(1.0f)).with_sizing(sizing);
      // A list fitted to its items takes its height from them.
      if (sizing == ListSizing::StyleOnly) list.h(relative(1.0f));
      if (padding) list.p(px(*padding));
      if (before_list || after_list) {
        TestBox root(full());
        TestBox before(absolute_at(0, 0, 0, 0));
        before.on_prepaint = [this](Bounds<Pixels>, Window& window, App&) {
          if (before_list) before_list(window);
        };
        TestBox after(absolute_at(0, 0, 0, 0));
        after.on_prepaint = [this](Bounds<Pixels>, Window& window, App&) {
          if (after_list) after_list(window);
        };
        root.child(std::move(before));
        root.child(std::move(list));
        root.child(std::move(after));
        return into_any_element(std::move(root));
      }
      if (sizing == ListSizing::FitItems) {
        TestBox root(full());
        root.child(std::move(list));
        return into_any_element(std::move(root));
      }
      if (cover) {
        TestBox root(full());
        TestBox over(absolute_at(0, 0, 300, 400));
        over.wants_hitbox = true;
        over.hitbox_mode = HitboxMode::BlocksMouseExceptScroll;
        root.child(std::move(list));
        root.child(std::move(over));
        return into_any_element(std::move(root));
      }
      return into_any_element(std::move(list));
    });
  }

  TestWindow& window() { return f.test_window(handle); }

  // Draws a frame (only when something changed, without `force`).
  void frame(bool force = true) {
    rendered.clear();
    placed.clear();
    window().request_frame({.require_presentation = false, .force_render = force});
  }

  void wheel_lines(float y) { window().simulate_scroll({px(150), px(200)}, ScrollDelta::in_lines({0.0f, y})); }
  void wheel_pixels(float y) { window().simulate_scroll({px(150), px(200)}, ScrollDelta::in_pixels({px(0), px(y)})); }

  // Distance of the view's top from the top of the list.
  float scroll_top() { return -state.scroll_px_offset_for_scrollbar().y.value; }

  float placed_top(uint64_t ix) { return placed.at(ix).origin.y.value; }

  // Hooks for later frames (the first one is drawn while the window opens).
  // Item `ix` asks, whenever it prepaints, that the rectangle (relative to
  // its own origin) be scrolled into view.
  std::map<uint64_t, Bounds<Pixels>> autoscroll_from;
  std::function<void(uint64_t ix, Window&)> on_render;
  std::function<void(uint64_t ix, TestBox&)> decorate;
  // Prepainted just before and just after the list.
  std::function<void(Window&)> before_list;
  std::function<void(Window&)> after_list;

  WindowFixture f;
  ListState state;
  std::vector<float> heights;
  std::optional<float> padding;
  bool cover;
  ListSizing sizing;
  WindowHandle<ScriptedView> handle;
  std::vector<uint64_t> rendered;
  std::map<uint64_t, Bounds<Pixels>> placed;
};

inline std::vector<uint64_t> range_of(uint64_t start, uint64_t end) {
  std::vector<uint64_t> out;
  for (uint64_t i = start; i < end; ++i) out.push_back(i);
  return out;
}

}  // namespace duve::testing
