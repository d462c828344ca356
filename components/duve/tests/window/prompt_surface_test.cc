// The frame of in-window questions: backdrop, centred box, buttons.

#include "duve/window/prompt_surface.h"

#include <gtest/gtest.h>

#include "window/window_fixture.h"

namespace duve::testing {
namespace {

const Hsla kMarker{0.3f, 1, 0.5f, 1};
const Hsla kButton{0.6f, 1, 0.5f, 1};

// A 200×100 box with a row of 40×20 buttons at its top left; the content
// paints one marker quad.
class RowOfButtons final : public PromptSurface::Content {
 public:
  explicit RowOfButtons(size_t count) : count_(count) {}

  LayoutId request_box_layout(std::vector<LayoutId>& buttons, Window& window, App& app) override {
    for (size_t i = 0; i < count_; ++i) buttons.push_back(window.request_layout(sized(40, 20), {}, app));
    Style box = sized(200, 100);
    box.display = Display::Flex;
    return window.request_layout(box, buttons, app);
  }
  void paint_content(Window& window, App&) override {
    window.paint_quad(fill(Bounds<Pixels>{{px(0), px(0)}, {px(1), px(1)}}, solid_background(kMarker)));
  }
  void paint_button(size_t, Bounds<Pixels> bounds, Window& window, App&) override {
    window.paint_quad(outline(bounds, kButton));
  }

 private:
  size_t count_;
};

struct SurfaceFixture : WindowFixture {
  std::vector<size_t> answers;
  int clicks_below = 0;
  FocusHandle focus = update([](App& app) { return app.focus_handle(); });

  WindowHandle<ScriptedView> open_with_buttons(size_t count, Size<Pixels> size = {px(800), px(600)}) {
    return open(
        [this, count, size](Window&, Context<ScriptedView>&) {
          TestBox root(full());
          TestBox below(absolute_at(0, 0, size.width.value, size.height.value));
          below.on_click = [this](Window&, App&) { ++clicks_below; };
          root.child(std::move(below));
          PromptSurface::Answer answer = [this](size_t button, App&) { answers.push_back(button); };
          root.child(PromptSurface("surface", {Hsla{0, 0, 0, 0.5f}, Hsla{0, 0, 1, 1}}, focus,
                                   std::make_unique<RowOfButtons>(count), std::move(answer)));
          return into_any_element(std::move(root));
        },
        size);
  }
};

Bounds<float> bounds_of(const Quad& quad) {
  return {{quad.bounds.origin.x.value, quad.bounds.origin.y.value},
          {quad.bounds.size.width.value, quad.bounds.size.height.value}};
}

TEST(PromptSurface, DrawsTheBackdropTheCentredBoxTheContentAndTheButtonsInThatOrder) {
  SurfaceFixture f;
  TestWindow& w = f.test_window(f.open_with_buttons(3));
  w.request_frame();
  const auto& quads = w.last_scene().primitives<Quad>();
  ASSERT_EQ(quads.size(), 6u);
  EXPECT_EQ(bounds_of(quads[0]), (Bounds<float>{{0, 0}, {800, 600}}));
  EXPECT_EQ(bounds_of(quads[1]), (Bounds<float>{{300, 250}, {200, 100}}));
  EXPECT_EQ(quads[1].corner_radii.top_left.value, 8.0f);  // half a rem
  EXPECT_EQ(quads[2].background.solid, kMarker);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bounds_of(quads[3 + i]), (Bounds<float>{{300.0f + 40 * static_cast<float>(i), 250}, {40, 20}})) << i;
  }
}

TEST(PromptSurface, ALeftClickOnAButtonAnswersItsPlaceAndNothingElseAnswers) {
  SurfaceFixture f;
  TestWindow& w = f.test_window(f.open_with_buttons(3));
  w.request_frame();
  w.simulate_click({px(350), px(260)});  // the second button
  EXPECT_EQ(f.answers, std::vector<size_t>{1});
  // The pointer over a button asks for a pointing hand, over the box for an
  // arrow.
  EXPECT_EQ(f.platform->cursor_styles.back(), static_cast<uint8_t>(CursorStyle::PointingHand));
  w.simulate_mouse_move({px(400), px(320)});
  EXPECT_EQ(f.platform->cursor_styles.back(), static_cast<uint8_t>(CursorStyle::Arrow));

  struct Case {
    Point<Pixels> at;
    MouseButton button;
  } misses[] = {
      {{px(400), px(320)}, MouseButton::Left},   // the box, below the buttons
      {{px(20), px(20)}, MouseButton::Left},     // the backdrop
      {{px(310), px(260)}, MouseButton::Right},  // the first button, other mouse button
  };
  for (const Case& c : misses) w.simulate_click(c.at, c.button);
  EXPECT_EQ(f.answers, std::vector<size_t>{1});
  // The backdrop keeps every click from the content below.
  EXPECT_EQ(f.clicks_below, 0);
}

TEST(PromptSurface, ABoxLargerThanTheWindowKeepsItsTopLeftInView) {
  SurfaceFixture f;
  TestWindow& w = f.test_window(f.open_with_buttons(1, {px(150), px(80)}));
  w.request_frame();
  const auto& quads = w.last_scene().primitives<Quad>();
  ASSERT_GE(quads.size(), 2u);
  EXPECT_EQ(bounds_of(quads[1]).origin, (Point<float>{0, 0}));
  w.simulate_click({px(10), px(10)});
  EXPECT_EQ(f.answers, std::vector<size_t>{0});
}

}  // namespace
}  // namespace duve::testing
