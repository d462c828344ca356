#include "duve/elements/interactive_text.h"

#include <gtest/gtest.h>

#include "elements/element_fixture.h"
#include "elements/elements_fixture.h"

namespace duve::testing {
namespace {

// "hello world" on one 20 px line at the window's origin; each glyph is 5 px
// wide, so byte i spans x = 5i .. 5i + 5.
struct ClickableText {
  WindowFixture f;
  WindowHandle<ScriptedView> handle;
  std::vector<size_t> clicked;
  std::vector<std::optional<size_t>> hovered;

  ClickableText() {
    handle = f.open([this](Window&, Context<ScriptedView>&) {
      // Stretched: the text's hitbox spans the window's width.
      Style stretched = column(800, 600);
      stretched.align_items = AlignItems::Stretch;
      Pane pane = text_pane(stretched);
      pane.child(InteractiveText("text", StyledText("hello world"))
                     .on_click({{0, 5}, {6, 11}, {2, 4}},
                               [this](size_t range, Window&, App&) { clicked.push_back(range); })
                     .on_hover([this](std::optional<size_t> index, const MouseMoveEvent&, Window&, App&) {
                       hovered.push_back(index);
                     }));
      return into_any_element(std::move(pane));
    });
    window().request_frame();
  }
  TestWindow& window() { return f.test_window(handle); }
  static Point<Pixels> at_byte(size_t i) { return {px(5.0f * static_cast<float>(i) + 2.0f), px(10)}; }
};

TEST(InteractiveText, ClickCallsEveryRangeHoldingBothPressAndRelease) {
  struct Case {
    const char* name;
    Point<Pixels> down;
    Point<Pixels> up;
    std::vector<size_t> ranges;
  };
  std::vector<Case> cases = {
      {"overlapping ranges in list order", ClickableText::at_byte(3), ClickableText::at_byte(3), {0, 2}},
      {"press and release in different ranges", ClickableText::at_byte(1), ClickableText::at_byte(7), {}},
      {"within the second range", ClickableText::at_byte(7), ClickableText::at_byte(9), {1}},
      {"on the space between ranges", ClickableText::at_byte(5), ClickableText::at_byte(5), {}},
      {"press right of the row stores nothing", {px(200), px(10)}, ClickableText::at_byte(3), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClickableText t;
    t.window().simulate_mouse_move(c.down);
    t.window().simulate_mouse_down(c.down);
    t.window().simulate_mouse_up(c.up);
    EXPECT_EQ(t.clicked, c.ranges);
  }
}

TEST(InteractiveText, ReleaseOutsideTheTextKeepsThePressPending) {
  ClickableText t;
  t.window().simulate_mouse_down(ClickableText::at_byte(3));
  t.window().simulate_mouse_up({px(10), px(300)});
  EXPECT_TRUE(t.clicked.empty());
  t.window().simulate_mouse_up(ClickableText::at_byte(3));
  EXPECT_EQ(t.clicked, (std::vector<size_t>{0, 2}));
  // The press was used up.
  t.window().simulate_mouse_up(ClickableText::at_byte(3));
  EXPECT_EQ(t.clicked.size(), 2u);
}

TEST(InteractiveText, HoverReportsOnlyChangesAndRendersAgain) {
  ClickableText t;
  int renders = t.f.renders(t.handle);
  t.window().simulate_mouse_move({px(1), px(10)});
  t.window().simulate_mouse_move({px(3), px(10)});  // same glyph
  t.window().simulate_mouse_move({px(7), px(10)});
  t.window().simulate_mouse_move({px(200), px(10)});  // past the end of the row
  t.window().simulate_mouse_move({px(300), px(10)});
  EXPECT_EQ(t.hovered, (std::vector<std::optional<size_t>>{0, 1, std::nullopt}));
  t.window().request_frame();
  EXPECT_GT(t.f.renders(t.handle), renders);
}

TEST(InteractiveText, PointingHandOverClickableBytesOnly) {
  ClickableText t;
  t.window().simulate_mouse_move(ClickableText::at_byte(1));
  t.window().request_frame();
  ASSERT_FALSE(t.f.platform->cursor_styles.empty());
  EXPECT_EQ(t.f.platform->cursor_styles.back(), static_cast<uint8_t>(CursorStyle::PointingHand));
  t.window().simulate_mouse_move(ClickableText::at_byte(5));  // the space
  t.window().request_frame();
  EXPECT_EQ(t.f.platform->cursor_styles.back(), static_cast<uint8_t>(CursorStyle::Arrow));
}

TEST(InteractiveText, PressesOnTheClippedPartAreIgnored) {
  WindowFixture f;
  std::vector<size_t> clicked;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TextStyleRefinement one_line = small_text();
    one_line.white_space = WhiteSpace::Nowrap;
    Pane outer = text_pane(column(800, 600), one_line);
    // Only the first 20 px (four glyphs) are visible.
    Pane clip(column(20, 20));
    clip.clip = true;
    clip.child(InteractiveText("text", StyledText("hello world")).on_click({{0, 11}}, [&](size_t r, Window&, App&) {
      clicked.push_back(r);
    }));
    outer.child(std::move(clip));
    return into_any_element(std::move(outer));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  w.simulate_click(ClickableText::at_byte(6));
  EXPECT_TRUE(clicked.empty());
  w.simulate_click(ClickableText::at_byte(1));
  EXPECT_EQ(clicked, (std::vector<size_t>{0}));
}

// "hello world" with a tooltip for every byte but the space, and clickable
// throughout so that a press can be pending.
struct TippedText : ElementFixture {
  std::vector<size_t> built_for;

  TippedText() {
    open_root([this](Window&, Context<ScriptedView>&) {
      Pane pane = text_pane(column(800, 600));
      pane.child(InteractiveText("text", StyledText("hello world"))
                     .on_click({{0, 11}}, [](size_t, Window&, App&) {})
                     .tooltip([this](size_t index, Window&, App& app) -> std::optional<AnyView> {
                       built_for.push_back(index);
                       if (index == 5) return std::nullopt;
                       return AnyView::from(app.new_entity<TipView>([](Context<TipView>&) { return TipView{}; }));
                     }));
      return into_any_element(std::move(pane));
    });
  }
  void move_to(Point<Pixels> at) { move(at.x.value, at.y.value); }
};

TEST(InteractiveTextTooltip, ShowsForTheByteUnderThePointerAfterTheDelay) {
  TippedText t;
  t.move_to(ClickableText::at_byte(1));
  t.advance(149);
  EXPECT_FALSE(t.tooltip_shown());
  t.advance(1);
  EXPECT_TRUE(t.tooltip_shown());
  EXPECT_EQ(t.built_for, (std::vector<size_t>{1}));

  // Past the end of the row no byte is under the pointer: it closes.
  t.move(200, 10);
  t.advance(500);
  EXPECT_FALSE(t.tooltip_shown());

  // A byte whose builder gives nothing shows nothing.
  t.move_to(ClickableText::at_byte(5));
  t.advance(500);
  EXPECT_FALSE(t.tooltip_shown());
}

TEST(InteractiveTextTooltip, NoneOpensWhileAPressIsPending) {
  TippedText t;
  t.move_to(ClickableText::at_byte(2));
  t.down(ClickableText::at_byte(2).x.value, 10);
  t.advance(500);
  EXPECT_FALSE(t.tooltip_shown());
  // Moving on over the text with the press still pending opens none either.
  t.move_to(ClickableText::at_byte(3));
  t.advance(500);
  EXPECT_FALSE(t.tooltip_shown());
}

}  // namespace
}  // namespace duve::testing
