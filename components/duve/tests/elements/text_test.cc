#include "duve/elements/text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "elements/elements_fixture.h"

namespace duve::testing {
namespace {

// Opens a window whose root pane (text style `text`, `pane_style`) holds one
// `StyledText` made by `make`; returns the text's layout handle.
struct TextWindow {
  WindowFixture f;
  std::optional<WindowHandle<ScriptedView>> handle;
  TextLayout layout;

  void open(std::function<StyledText()> make, Style pane_style = column(800, 600),
            TextStyleRefinement text = small_text()) {
    handle = f.open([this, make, pane_style, text](Window&, Context<ScriptedView>&) {
      Pane pane = text_pane(pane_style, text);
      StyledText styled = make();
      layout = styled.layout();
      pane.child(std::move(styled));
      return into_any_element(std::move(pane));
    });
  }
  TestWindow& window() { return f.test_window(*handle); }
  const Scene& scene() {
    window().request_frame();
    return window().last_scene();
  }
};

TEST(TextElement, WrapsAtTheOfferedWidthAndReportsRowsTimesLineHeight) {
  TextWindow t;
  t.open([] { return StyledText("aaaa bbbb cccc dddd"); }, column(52, 600));
  std::optional<Size<Pixels>> size = t.layout.size();
  ASSERT_TRUE(size);
  size_t rows = t.layout.row_count(0);
  EXPECT_GT(rows, 1u);
  EXPECT_LE(size->width, px(52));
  EXPECT_EQ(size->height, px(20.0f * static_cast<float>(rows)));
  EXPECT_EQ(t.layout.bounds()->size.height, size->height);
  // One sprite per character (the fake rasterises spaces too).
  EXPECT_EQ(t.scene().primitives<MonochromeSprite>().size(), 19u);
}

TEST(TextElement, NoWrapKeepsOneRowAtTheFullWidth) {
  TextWindow t;
  TextStyleRefinement text = small_text();
  text.white_space = WhiteSpace::Nowrap;
  t.open([] { return StyledText("aaaa bbbb cccc"); }, column(30, 600), text);
  EXPECT_EQ(t.layout.row_count(0), 1u);
  EXPECT_EQ(t.layout.size(), (Size<Pixels>{px(70), px(20)}));
}

TEST(TextElement, TruncatesAtTheEndOrTheStartWithTheMarker) {
  struct Case {
    TextOverflow overflow;
    const char* expected_end;
  };
  for (const Case& c : {Case{TextOverflow::truncate("…"), "…"}, Case{TextOverflow::truncate_start("…"), "j"}}) {
    TextWindow t;
    TextStyleRefinement text = small_text();
    text.white_space = WhiteSpace::Nowrap;
    text.text_overflow = c.overflow;
    t.open([] { return StyledText("abcdefghij"); }, column(30, 600), text);
    ASSERT_TRUE(t.layout.size());
    EXPECT_LE(t.layout.size()->width, px(30));
    EXPECT_LT(t.layout.len(), 10u);
    auto requests = t.f.platform->text->layout_requests();
    ASSERT_FALSE(requests.empty());
    std::string shaped = requests.back().text;
    EXPECT_TRUE(shaped.ends_with(c.expected_end)) << shaped;
    if (c.overflow.kind == TextOverflow::Kind::TruncateStart) {
      EXPECT_TRUE(shaped.starts_with("…")) << shaped;
    }
  }
}

TEST(TextElement, LineClampMultipliesTheTruncationWidthOnly) {
  TextWindow t;
  TextStyleRefinement text = small_text();
  text.text_overflow = TextOverflow::truncate("…");
  text.line_clamp = size_t{2};
  // 40 characters (200 px) in 50 px with two lines: cut near 100 px.
  t.open([] { return StyledText(SharedString(std::string(40, 'a'))); }, column(50, 600), text);
  EXPECT_GT(t.layout.len(), 10u);
  EXPECT_LT(t.layout.len(), 40u);
  EXPECT_EQ(t.layout.row_count(0), 2u);
}

TEST(TextElement, HitTestsPointsAndIndexes) {
  TextWindow t;
  t.open([] { return StyledText("hello\nab"); }, column(800, 600));
  t.window().request_frame();
  struct Case {
    const char* name;
    Point<Pixels> point;
    TextHit hit;
  };
  std::vector<Case> cases = {
      {"above", {px(7), px(-1)}, TextHit::nearest(0)},
      {"on the second glyph", {px(7), px(5)}, TextHit::exactly(1)},
      {"on the first glyph's left edge", {px(0), px(5)}, TextHit::exactly(0)},
      {"right of the row", {px(100), px(5)}, TextHit::nearest(5)},
      {"left of the row", {px(-3), px(5)}, TextHit::nearest(0)},
      {"second line", {px(6), px(25)}, TextHit::exactly(7)},
      {"below every line", {px(6), px(300)}, TextHit::nearest(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.layout.index_for_position(c.point), c.hit);
  }
  EXPECT_EQ(t.layout.position_for_index(1), (Point<Pixels>{px(5), px(0)}));
  // The end of a line stays on that line.
  EXPECT_EQ(t.layout.position_for_index(5), (Point<Pixels>{px(25), px(0)}));
  EXPECT_EQ(t.layout.position_for_index(7), (Point<Pixels>{px(5), px(20)}));
  EXPECT_EQ(t.layout.position_for_index(9), std::nullopt);
}

TEST(TextElement, BelowASingleLineGivesItsLength) {
  TextWindow t;
  t.open([] { return StyledText("abc"); });
  EXPECT_EQ(t.layout.index_for_position({px(1), px(500)}), TextHit::nearest(3));
}

TEST(TextElement, PlainStringsTakeTheWindowTextStyle) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) {
    Pane pane = text_pane(column(800, 600));
    pane.child(SharedString("plain"));
    pane.child("literal");
    return into_any_element(std::move(pane));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  const auto& sprites = w.last_scene().primitives<MonochromeSprite>();
  ASSERT_EQ(sprites.size(), 12u);
  // The second text sits on the second 20 px line.
  float top = sprites.back().bounds.origin.y.value;
  EXPECT_GT(top, 20.0f);
  EXPECT_LT(top, 40.0f);
}

TextRun run(size_t len, std::optional<Hsla> background = std::nullopt, std::optional<Hsla> border = std::nullopt) {
  TextStyle style;
  TextRun r = text_run_of(style, len);
  r.background_color = background;
  r.background_border_color = border;
  return r;
}

TEST(TextElement, RunBackgroundsMergeOnlyWhenColourRadiusAndBorderMatch) {
  Hsla red{0, 1, 0.5f, 1};
  Hsla blue{0.6f, 1, 0.5f, 1};
  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    std::vector<std::pair<float, float>> quads;  // left, width
  };
  std::vector<Case> cases = {
      {"one background", {run(2), run(3, red), run(5)}, {{10, 15}}},
      {"equal neighbours merge", {run(2, red), run(3, red), run(5)}, {{0, 25}}},
      {"different colours split", {run(2, red), run(3, blue), run(5)}, {{0, 10}, {10, 15}}},
      {"different borders split", {run(2, red), run(3, red, blue), run(5)}, {{0, 10}, {10, 15}}},
      {"background to the end", {run(7), run(3, red)}, {{35, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextWindow t;
    t.open([&] { return StyledText("abcdefghij").with_runs(c.runs); });
    std::vector<std::pair<float, float>> quads;
    for (const Quad& q : t.scene().primitives<Quad>()) {
      quads.emplace_back(q.bounds.origin.x.value, q.bounds.size.width.value);
      EXPECT_EQ(q.bounds.size.height.value, 20.0f);
    }
    std::sort(quads.begin(), quads.end());
    EXPECT_EQ(quads, c.quads);
  }
}

TEST(TextElement, BackgroundAcrossAWrapPaintsOneQuadPerRow) {
  Hsla red{0, 1, 0.5f, 1};
  TextWindow t;
  t.open([&] { return StyledText("aaaa bbbb").with_runs({run(9, red)}); }, column(30, 600));
  ASSERT_EQ(t.layout.row_count(0), 2u);
  std::vector<Quad> quads = t.scene().primitives<Quad>();
  ASSERT_EQ(quads.size(), 2u);
  std::sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.bounds.origin.y < b.bounds.origin.y; });
  EXPECT_EQ(quads[0].bounds.origin.y.value, 0.0f);
  EXPECT_EQ(quads[1].bounds.origin.y.value, 20.0f);
  EXPECT_EQ(quads[1].bounds.origin.x.value, 0.0f);
}

TEST(TextElement, RightAlignedBackgroundsEndAtEachRowsRightEdge) {
  Hsla red{0, 1, 0.5f, 1};
  TextWindow t;
  TextStyleRefinement text = small_text();
  text.text_align = TextAlign::Right;
  t.open([&] { return StyledText("aaaa bbbb").with_runs({run(9, red)}); }, column(30, 600), text);
  ASSERT_EQ(t.layout.row_count(0), 2u);
  ASSERT_EQ(t.layout.bounds()->size.width, px(30));
  std::vector<std::pair<float, float>> quads;  // left, right
  for (const Quad& q : t.scene().primitives<Quad>()) {
    quads.emplace_back(q.bounds.origin.x.value, q.bounds.origin.x.value + q.bounds.size.width.value);
  }
  std::sort(quads.begin(), quads.end());
  // "aaaa " is 25 px wide, "bbbb" 20 px; both rows end at 30.
  EXPECT_EQ(quads, (std::vector<std::pair<float, float>>{{5, 30}, {10, 30}}));
}

TEST(StyledTextRuns, HighlightsBecomeRunsOverTheBaseStyle) {
  TextStyle base;
  base.color = Hsla{0, 0, 0, 1};
  HighlightStyle bold;
  bold.font_weight = FontWeight::bold();
  HighlightStyle faded;
  faded.fade = 0.75f;
  std::vector<std::pair<ByteRange, HighlightStyle>> highlights = {{{2, 4}, bold}, {{6, 8}, faded}};
  std::vector<TextRun> runs = runs_for_highlights(base, 10, highlights);
  std::vector<size_t> lens;
  for (const TextRun& r : runs) lens.push_back(r.len);
  EXPECT_EQ(lens, (std::vector<size_t>{2, 2, 2, 2, 2}));
  EXPECT_EQ(runs[1].font.weight, FontWeight::bold());
  EXPECT_EQ(runs[0].font.weight, FontWeight::normal());
  EXPECT_FLOAT_EQ(runs[3].color.a, 0.25f);
  EXPECT_FALSE(runs[1].background_border_color);
  EXPECT_EQ(runs[1].background_corner_radius, px(0));

  // Reversed and overlapping ranges never cover a byte twice.
  std::vector<std::pair<ByteRange, HighlightStyle>> odd = {{{4, 2}, bold}, {{3, 6}, bold}};
  size_t total = 0;
  for (const TextRun& r : runs_for_highlights(base, 10, odd)) total += r.len;
  EXPECT_EQ(total, 10u);
}

TEST(StyledTextRuns, HighlightColourBlendsOverTheBase) {
  TextStyle base;
  base.color = Hsla{0, 0, 0, 1};
  HighlightStyle h;
  h.color = Hsla{0.5f, 1, 0.5f, 1};
  h.background_color = Hsla{0, 0, 1, 1};
  TextStyle out = highlight_text_style(base, h);
  EXPECT_EQ(out.color, Hsla::blend(base.color, *h.color));
  EXPECT_EQ(out.background_color, h.background_color);
}

TEST(TextElementDeathTest, PaintBeforeMeasurementIsFatal) {
  EXPECT_DEATH(
      {
        TextLayout layout;
        layout.prepaint({}, SharedString("oops"));
      },
      "measurement has not been performed on oops");
  EXPECT_DEATH((void)TextLayout().index_for_position({}), "measurement has not been performed");
}

}  // namespace
}  // namespace duve::testing
