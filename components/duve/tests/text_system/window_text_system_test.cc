#include "duve/text_system/window_text_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "duve/text_system/fake_text_system.h"
#include "text_system/recording_window.h"
#include "util/log.h"

namespace duve {
namespace {

using testing_support::RecordingWindow;

constexpr Pixels kSize = px(10);  // ASCII is 5 px wide, ascent 8, descent 2

// Collects the log lines written while it lives.
class CapturedLogs {
 public:
  CapturedLogs() { util::log::QzLogger::instance().set_sink(std::make_unique<Sink>(this)); }
  ~CapturedLogs() { util::log::QzLogger::instance().set_sink(nullptr); }

  std::vector<std::string> lines() {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  struct Sink : util::log::LineSink {
    explicit Sink(CapturedLogs* owner) : owner(owner) {}
    void write_line(std::string_view line) override {
      std::lock_guard guard(owner->lock_);
      owner->lines_.emplace_back(line);
    }
    CapturedLogs* owner;
  };
  std::mutex lock_;
  std::vector<std::string> lines_;
};

class WindowTextSystemTest : public testing::Test {
 protected:
  TextRun run(size_t len, Hsla color = black()) const { return TextRun{.len = len, .font = font("Fake"), .color = color}; }

  std::vector<FontRun> last_font_runs() const { return platform->layout_requests().back().runs; }

  std::shared_ptr<FakeTextSystem> platform = std::make_shared<FakeTextSystem>();
  std::shared_ptr<TextSystem> text_system =
      std::make_shared<TextSystem>(platform, std::vector<Font>{font("Fake")});
  WindowTextSystem window_text{text_system};
  FontId fake_id = text_system->resolve_font(font("Fake"));
};

TEST_F(WindowTextSystemTest, RunsSplitIntoFontRunsAndDecorationRuns) {
  Hsla red = rgb(0xff0000);
  Hsla blue = rgb(0x0000ff);
  TextRun on_red = run(2);
  on_red.background_color = red;
  TextRun on_blue = run(2);
  on_blue.background_color = blue;

  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    size_t font_runs_in_text;
    size_t font_runs_in_layout_line;
    size_t decoration_runs;
  };
  std::vector<Case> cases{
      {"same style", {run(2), run(2)}, 1, 1, 1},
      {"colours differ", {run(2, red), run(2, blue)}, 2, 2, 2},
      {"backgrounds differ", {on_red, on_blue}, 2, 1, 2},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // A distinct text per call, so that no layout comes from the cache.
    auto text = [&](char first) { return std::string(4, static_cast<char>(first + i)); };

    auto lines = window_text.shape_text(SharedString(text('a')), kSize, c.runs, std::nullopt, std::nullopt);
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(last_font_runs().size(), c.font_runs_in_text) << c.name;
    EXPECT_EQ(lines[0].decoration_runs.size(), c.decoration_runs) << c.name;

    window_text.layout_line(text('A'), kSize, c.runs, std::nullopt);
    EXPECT_EQ(last_font_runs().size(), c.font_runs_in_layout_line) << c.name;

    ShapedLine shaped = window_text.shape_line(SharedString(text('0')), kSize, c.runs, std::nullopt);
    EXPECT_EQ(shaped.decoration_runs.size(), c.decoration_runs) << c.name;
    EXPECT_EQ(last_font_runs().size(), c.font_runs_in_layout_line) << c.name;
  }
}

TEST_F(WindowTextSystemTest, RoundedBackgroundsArePadded) {
  TextRun rounded = run(1);
  rounded.background_color = rgb(0xeeeeee);
  rounded.background_corner_radius = px(4);
  TextRun square = rounded;
  square.background_corner_radius = px(0);
  TextRun bare = run(1);
  bare.background_corner_radius = px(4);
  EXPECT_TRUE(rounded.padded());
  EXPECT_FALSE(square.padded());
  EXPECT_FALSE(bare.padded());

  window_text.layout_line("abc", kSize, std::vector<TextRun>{rounded, square, bare}, std::nullopt);
  auto runs = last_font_runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].padded);
  EXPECT_FALSE(runs[1].padded);
  EXPECT_EQ(runs[1].len, 2u);
}

TEST_F(WindowTextSystemTest, TrailingNewlineGivesAnEmptyLastLineWithoutAWarning) {
  CapturedLogs logs;
  auto lines = window_text.shape_text(SharedString("ab\n"), kSize, std::vector<TextRun>{run(2)}, std::nullopt,
                                      std::nullopt);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "ab");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_TRUE(lines[1].decoration_runs.empty());
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(WindowTextSystemTest, RunsShorterThanTheTextWarnOncePerUncoveredLine) {
  CapturedLogs logs;
  auto lines = window_text.shape_text(SharedString("abcd\nefgh\n"), kSize, std::vector<TextRun>{run(2)},
                                      std::nullopt, std::nullopt);
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(lines[0].decoration_runs.size(), 1u);
  EXPECT_EQ(lines[0].decoration_runs[0].len, 2u);
  auto warnings = logs.lines();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_THAT(warnings[0], testing::HasSubstr("WARN"));
  EXPECT_THAT(warnings[0], testing::HasSubstr("[duve::text_system]"));
  EXPECT_THAT(warnings[0], testing::HasSubstr("`TextRun`s do not cover the entire to be shaped text"));
}

TEST_F(WindowTextSystemTest, RunsSpanNewlinesAndLongerRunsAreIgnoredPastTheEnd) {
  CapturedLogs logs;
  Hsla red = rgb(0xff0000);
  // "ab\ncd": the first run covers "ab\nc", the second "d" and more.
  auto lines = window_text.shape_text(SharedString("ab\ncd"), kSize, std::vector<TextRun>{run(4, red), run(9)},
                                      std::nullopt, std::nullopt);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[1].decoration_runs.size(), 2u);
  EXPECT_EQ(lines[1].decoration_runs[0].len, 1u);
  EXPECT_EQ(lines[1].decoration_runs[0].color, red);
  EXPECT_EQ(lines[1].decoration_runs[1].len, 1u);
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(WindowTextSystemTest, RowLimitIsSharedByAllLines) {
  // Each "aaaa" word is 20 px; a 25 px width puts one word per row.
  auto text = SharedString("aaaa aaaa aaaa\naaaa aaaa aaaa");
  std::vector<TextRun> runs{run(text.size())};

  auto limited = window_text.shape_text(text, kSize, runs, px(25), 3);
  ASSERT_EQ(limited.size(), 2u);
  EXPECT_EQ(limited[0].wrap_boundaries().size(), 2u);
  EXPECT_EQ(limited[1].wrap_boundaries().size(), 0u);

  auto first_short = window_text.shape_text(SharedString("aaaa aaaa\naaaa aaaa aaaa"), kSize,
                                            std::vector<TextRun>{run(24)}, px(25), 3);
  EXPECT_EQ(first_short[0].wrap_boundaries().size(), 1u);
  EXPECT_EQ(first_short[1].wrap_boundaries().size(), 1u);

  auto unlimited = window_text.shape_text(text, kSize, runs, px(25), std::nullopt);
  EXPECT_EQ(unlimited[1].wrap_boundaries().size(), 2u);
}

// A line built by hand: glyphs of `Fake` 5 px apart, one per byte.
LineLayout hand_layout(FontId font_id, size_t glyphs, std::vector<size_t> emoji = {}) {
  LineLayout layout{.font_size = kSize, .ascent = px(8), .descent = px(2), .len = glyphs};
  layout.runs.push_back(ShapedRun{font_id, {}});
  for (size_t i = 0; i < glyphs; ++i) {
    bool is_emoji = std::find(emoji.begin(), emoji.end(), i) != emoji.end();
    layout.runs[0].glyphs.push_back(
        ShapedGlyph{{px(5.0f * static_cast<float>(i)), px(0)}, i, GlyphId{static_cast<uint32_t>('a' + i)}, is_emoji});
  }
  layout.width = px(5.0f * static_cast<float>(glyphs));
  return layout;
}

DecorationRun deco(uint32_t len, Hsla color = black()) { return DecorationRun{.len = len, .color = color}; }

DecorationRun underlined(uint32_t len, Hsla color, bool wavy = false) {
  DecorationRun d = deco(len, color);
  d.underline = UnderlineStyle{px(1), color, wavy};
  return d;
}

class PaintLineTest : public WindowTextSystemTest {
 protected:
  RecordingWindow window{*text_system};
};

TEST_F(PaintLineTest, RowsAreAlignedWithinTheAlignWidth) {
  // 22 glyphs: rows of 80 px (16 glyphs) and 30 px (6 glyphs).
  LineLayout layout = hand_layout(fake_id, 22);
  std::vector<WrapBoundary> boundaries{{0, 16, px(80)}};
  std::vector<DecorationRun> runs{deco(22)};

  struct Case {
    TextAlign align;
    float first_row_x;
    float second_row_x;
  };
  for (auto [align, first, second] :
       std::vector<Case>{{TextAlign::Left, 0, 0}, {TextAlign::Center, 10, 35}, {TextAlign::Right, 20, 70}}) {
    window.glyphs.clear();
    ASSERT_TRUE(paint_line({px(0), px(0)}, layout, px(20), align, px(100), runs, boundaries, window));
    ASSERT_EQ(window.glyphs.size(), 22u);
    EXPECT_EQ(window.glyphs[0].origin.x, px(first)) << enum_name(align);
    EXPECT_EQ(window.glyphs[15].origin.x, px(first + 75)) << enum_name(align);
    EXPECT_EQ(window.glyphs[16].origin.x, px(second)) << enum_name(align);
    EXPECT_EQ(window.glyphs[16].origin.y, px(20 + 13)) << enum_name(align);
  }
  EXPECT_EQ(window.layers.back(), (Bounds<Pixels>{{px(0), px(0)}, {px(110), px(40)}}));
  EXPECT_EQ(window.open_layers, 0);
}

TEST_F(PaintLineTest, GlyphsSitOnTheBaselineAndDecorationsAtTheirOffsets) {
  LineLayout layout = hand_layout(fake_id, 4);
  DecorationRun both = underlined(4, rgb(0x00ff00), true);
  both.strikethrough = StrikethroughStyle{px(2), std::nullopt};
  window.scale = 2.0f;
  window.opacity = 1.5f;
  std::vector<DecorationRun> runs{both};
  ASSERT_TRUE(paint_line({px(100), px(50)}, layout, px(20), TextAlign::Left, std::nullopt, runs, {}, window));

  // Top gap (20 - 8 - 2) / 2 = 5; baseline 13 below the row's top.
  EXPECT_EQ(window.glyphs[1].origin, (Point<Pixels>{px(105), px(63)}));
  EXPECT_EQ(window.glyphs[1].color, rgb(0x00ff00));
  ASSERT_EQ(window.underlines.size(), 2u);
  const Underline& underline = window.underlines[0];
  EXPECT_FLOAT_EQ(underline.bounds.origin.y.value, (50 + 13 + 2 * 0.618f) * 2);
  EXPECT_EQ(underline.bounds.origin.x, scaled_px(200));
  EXPECT_EQ(underline.bounds.size.width, scaled_px(40));
  EXPECT_EQ(underline.bounds.size.height, scaled_px(6));  // wavy: three times the thickness
  EXPECT_EQ(underline.thickness, scaled_px(2));
  EXPECT_EQ(underline.wavy, 1u);
  EXPECT_EQ(underline.color.a, 1.0f);  // opacity clamped to 1
  EXPECT_EQ(underline.content_mask.bounds.size.width, scaled_px(20000));

  const Underline& strikethrough = window.underlines[1];
  EXPECT_FLOAT_EQ(strikethrough.bounds.origin.y.value, (50 + (8 * 0.5f + 13) * 0.5f) * 2);
  EXPECT_EQ(strikethrough.color, rgb(0x00ff00));  // the run's colour when it has none
  EXPECT_EQ(strikethrough.wavy, 0u);
}

TEST_F(PaintLineTest, AnUnderlineAcrossAWrapGetsOneSegmentPerRow) {
  LineLayout layout = hand_layout(fake_id, 10);
  std::vector<WrapBoundary> boundaries{{0, 6, px(30)}};
  Hsla red = rgb(0xff0000);
  // Glyphs 2..8 underlined.
  std::vector<DecorationRun> runs{deco(2), underlined(7, red), deco(1)};
  ASSERT_TRUE(paint_line({px(0), px(0)}, layout, px(20), TextAlign::Left, std::nullopt, runs, boundaries, window));

  ASSERT_EQ(window.underlines.size(), 2u);
  // Row 0: from glyph 2 (x 10) to the row's end (x 30).
  EXPECT_EQ(window.underlines[0].bounds.origin.x, scaled_px(10));
  EXPECT_EQ(window.underlines[0].bounds.size.width, scaled_px(20));
  // Row 1 starts at glyph 6, drawn at x 0: until glyph 9 (x 15).
  EXPECT_EQ(window.underlines[1].bounds.origin.x, scaled_px(0));
  EXPECT_EQ(window.underlines[1].bounds.size.width, scaled_px(15));
  EXPECT_FLOAT_EQ(window.underlines[1].bounds.origin.y.value, window.underlines[0].bounds.origin.y.value + 20);
}

TEST_F(PaintLineTest, AnUnderlineOfNoLengthIsHalfAGlyphWideToTheLeft) {
  LineLayout layout = hand_layout(fake_id, 2);
  layout.runs[0].glyphs[1].position.x = px(0);  // a zero-width glyph ends the underlined run
  std::vector<DecorationRun> runs{underlined(1, black()), deco(1)};
  ASSERT_TRUE(paint_line({px(20), px(0)}, layout, px(20), TextAlign::Left, std::nullopt, runs, {}, window));
  ASSERT_EQ(window.underlines.size(), 1u);
  // The fake's glyph box is one em (10 px) wide.
  EXPECT_EQ(window.underlines[0].bounds.origin.x, scaled_px(15));
  EXPECT_EQ(window.underlines[0].bounds.size.width, scaled_px(5));
}

TEST_F(PaintLineTest, GlyphsOutsideTheMaskAreSkippedButDecorationsAreNot) {
  LineLayout layout = hand_layout(fake_id, 10);
  window.mask = ContentMask<Pixels>{{{px(0), px(0)}, {px(20), px(100)}}};
  std::vector<DecorationRun> runs{underlined(10, black())};
  ASSERT_TRUE(paint_line({px(0), px(0)}, layout, px(20), TextAlign::Left, std::nullopt, runs, {}, window));
  EXPECT_EQ(window.glyphs.size(), 4u);  // boxes from x 0, 5, 10 and 15 reach into the mask
  ASSERT_EQ(window.underlines.size(), 1u);
  EXPECT_EQ(window.underlines[0].bounds.size.width, scaled_px(50));
}

TEST_F(PaintLineTest, ALineOutsideTheMaskOpensNoLayer) {
  LineLayout layout = hand_layout(fake_id, 3);
  window.mask = ContentMask<Pixels>{{{px(0), px(100)}, {px(100), px(100)}}};
  std::vector<DecorationRun> runs{deco(3)};
  ASSERT_TRUE(paint_line({px(0), px(0)}, layout, px(20), TextAlign::Left, std::nullopt, runs, {}, window));
  EXPECT_TRUE(window.layers.empty());
  EXPECT_TRUE(window.glyphs.empty());
}

TEST_F(PaintLineTest, TheFirstErrorStopsPaintingAndClosesTheLayer) {
  LineLayout layout = hand_layout(fake_id, 5);
  window.fail_after = 2;
  std::vector<DecorationRun> runs{underlined(5, black())};
  auto result = paint_line({px(0), px(0)}, layout, px(20), TextAlign::Left, std::nullopt, runs, {}, window);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "atlas is full");
  EXPECT_EQ(window.glyphs.size(), 2u);
  EXPECT_TRUE(window.underlines.empty());
  EXPECT_EQ(window.layers.size(), 1u);
  EXPECT_EQ(window.open_layers, 0);
}

TEST_F(PaintLineTest, ColoursFollowTheRunsAndEmojiArePaintedInColour) {
  LineLayout layout = hand_layout(fake_id, 3, {1});
  Hsla red = rgb(0xff0000);
  std::vector<DecorationRun> runs{deco(1, red), deco(1), deco(1)};
  ASSERT_TRUE(paint_line({px(0), px(0)}, layout, px(20), TextAlign::Left, std::nullopt, runs, {}, window));
  ASSERT_EQ(window.glyphs.size(), 3u);
  EXPECT_EQ(window.glyphs[0].color, red);
  EXPECT_EQ(window.glyphs[1].color, std::nullopt);
  EXPECT_EQ(window.glyphs[2].color, black());
}

TEST_F(PaintLineTest, ShapedAndWrappedLinesPaintThemselves) {
  Hsla red = rgb(0xff0000);
  std::vector<TextRun> runs{run(6, red)};
  runs[0].underline = UnderlineStyle{px(1), std::nullopt, false};
  ShapedLine line = window_text.shape_line(SharedString("ab 😀cd"), kSize, std::vector<TextRun>{run(3), run(6)},
                                           std::nullopt);
  ASSERT_TRUE(line.paint({px(0), px(0)}, px(20), window));
  ASSERT_EQ(window.glyphs.size(), 6u);
  EXPECT_EQ(window.glyphs[3].color, std::nullopt);  // the emoji
  EXPECT_EQ(window.glyphs[4].origin.x, px(25));

  window.glyphs.clear();
  auto wrapped = window_text.shape_text(SharedString("abc def"), kSize, std::vector<TextRun>{run(7)}, px(22),
                                        std::nullopt);
  ASSERT_EQ(wrapped.size(), 1u);
  ASSERT_EQ(wrapped[0].wrap_boundaries().size(), 1u);
  EXPECT_EQ(wrapped[0].size(px(20)), (Size<Pixels>{px(20), px(40)}));
  ASSERT_TRUE(wrapped[0].paint({px(0), px(0)}, px(20), TextAlign::Right, px(30), window));
  // Rows "abc " (20 px) and "def" (15 px), right-aligned in 30 px.
  EXPECT_EQ(window.glyphs[0].origin.x, px(10));
  EXPECT_EQ(window.glyphs[4].origin.x, px(15));
  EXPECT_EQ(window.glyphs[4].origin.y, px(33));
}

}  // namespace
}  // namespace duve
