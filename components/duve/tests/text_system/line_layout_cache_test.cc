#include "duve/text_system/line_layout_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "duve/text_system/fake_text_system.h"

namespace duve {
namespace {

// At 10 px every ASCII character of the fake is 5 px wide.
constexpr Pixels kSize = px(10);

std::vector<FontRun> one_run(std::string_view text) { return {FontRun{text.size(), FontId{0}, false}}; }

std::vector<float> xs(const LineLayout& layout) {
  std::vector<float> out;
  for (const auto& run : layout.runs) {
    for (const auto& glyph : run.glyphs) out.push_back(glyph.position.x.value);
  }
  return out;
}

class LineLayoutCacheTest : public testing::Test {
 protected:
  std::shared_ptr<const LineLayout> shape(std::string_view text) {
    auto runs = one_run(text);
    return cache.layout_line(text, kSize, runs, std::nullopt);
  }
  size_t shaped() const { return platform->calls().layout_line; }

  std::shared_ptr<FakeTextSystem> platform = std::make_shared<FakeTextSystem>();
  LineLayoutCache cache{platform};
};

TEST_F(LineLayoutCacheTest, LayoutUnusedForAWholeFrameIsShapedAgain) {
  auto first = shape("hello");
  EXPECT_EQ(shape("hello"), first);
  EXPECT_EQ(shaped(), 1u);

  cache.rotate_frames();  // frame N ends
  cache.rotate_frames();  // frame N + 1 ends without asking for it
  shape("hello");
  EXPECT_EQ(shaped(), 2u);
}

TEST_F(LineLayoutCacheTest, LayoutAskedForAgainMovesIntoTheCurrentFrame) {
  auto first = shape("hello");
  cache.rotate_frames();
  EXPECT_EQ(shape("hello"), first);  // moved out of the previous frame
  EXPECT_EQ(cache.layout_index(), (LineLayoutIndex{1, 0}));
  cache.rotate_frames();
  cache.rotate_frames();
  // Had it stayed behind in the previous frame it would be gone by now; it
  // survived one more frame because it was used in frame N + 1.
  EXPECT_EQ(shaped(), 1u);
  shape("hello");
  EXPECT_EQ(shaped(), 2u);
}

TEST_F(LineLayoutCacheTest, ReusedRangesAreCarriedOverInOrder) {
  shape("a");
  LineLayoutIndex start = cache.layout_index();
  auto b = shape("b");
  auto c = shape("c");
  LineLayoutIndex end = cache.layout_index();
  EXPECT_EQ(start, (LineLayoutIndex{1, 0}));
  EXPECT_EQ(end, (LineLayoutIndex{3, 0}));
  cache.rotate_frames();

  cache.reuse_layouts(start, end);
  EXPECT_EQ(cache.layout_index(), (LineLayoutIndex{2, 0}));
  cache.rotate_frames();

  // "b" and "c" survived a frame in which nobody shaped them; "a" did not.
  size_t before = shaped();
  EXPECT_EQ(shape("b"), b);
  EXPECT_EQ(shape("c"), c);
  EXPECT_EQ(shaped(), before);
  shape("a");
  EXPECT_EQ(shaped(), before + 1);
}

TEST_F(LineLayoutCacheTest, TruncateThenReuseKeepsTheUseListsInOrder) {
  auto x = shape("x");
  auto y = shape("y");
  cache.rotate_frames();

  shape("z");
  LineLayoutIndex mark = cache.layout_index();
  shape("w");
  cache.truncate_layouts(mark);
  EXPECT_EQ(cache.layout_index(), mark);
  cache.reuse_layouts({1, 0}, {2, 0});  // "y"
  EXPECT_EQ(cache.layout_index(), (LineLayoutIndex{2, 0}));
  cache.rotate_frames();

  // The previous frame's use list is now z, y: reusing its second entry
  // carries "y".
  cache.reuse_layouts({1, 0}, {2, 0});
  cache.rotate_frames();
  size_t before = shaped();
  EXPECT_EQ(shape("y"), y);
  EXPECT_EQ(shaped(), before);
}

TEST_F(LineLayoutCacheTest, ReusingARangeBeyondThePreviousFrameIsFatal) {
  shape("a");
  cache.rotate_frames();
  EXPECT_DEATH(cache.reuse_layouts({0, 0}, {2, 0}), "outside the previous frame");
}

TEST_F(LineLayoutCacheTest, KeysDifferByRunsSizeAndWidths) {
  auto plain = shape("ab");
  std::vector<FontRun> split{{1, FontId{0}, false}, {1, FontId{0}, false}};
  EXPECT_NE(cache.layout_line("ab", kSize, split, std::nullopt), plain);
  std::vector<FontRun> padded{{2, FontId{0}, true}};
  EXPECT_NE(cache.layout_line("ab", kSize, padded, std::nullopt), plain);
  auto runs = one_run("ab");
  EXPECT_NE(cache.layout_line("ab", px(11), runs, std::nullopt), plain);
  EXPECT_NE(cache.layout_line("ab", kSize, runs, px(10)), plain);
  EXPECT_EQ(cache.layout_line(SharedString("ab"), kSize, runs, std::nullopt), plain);
  EXPECT_EQ(shaped(), 5u);
}

// Returns fixed glyph positions for one text.
class ScriptedTextSystem : public FakeTextSystem {
 public:
  LineLayout layout_line(std::string_view text, Pixels font_size, std::span<const FontRun> runs) override {
    LineLayout layout = FakeTextSystem::layout_line(text, font_size, runs);
    size_t i = 0;
    for (auto& run : layout.runs) {
      for (auto& glyph : run.glyphs) {
        if (i < positions.size()) glyph.position.x = px(positions[i]);
        ++i;
      }
    }
    return layout;
  }
  std::vector<float> positions;
};

TEST(LineLayoutForceWidth, GlyphsMoreThanOnePixelOffTheirSlotSnapToIt) {
  auto platform = std::make_shared<ScriptedTextSystem>();
  platform->positions = {0.0f, 10.4f, 21.5f};
  LineLayoutCache cache(platform);
  auto runs = one_run("abc");
  auto layout = cache.layout_line("abc", kSize, runs, px(10));
  EXPECT_EQ(xs(*layout), (std::vector<float>{0.0f, 10.4f, 20.0f}));
}

TEST(LineLayoutPadding, AdjacentPaddedRunsFormOneRange) {
  auto platform = std::make_shared<FakeTextSystem>();
  LineLayoutCache cache(platform);
  // "ab" plain, "cde" and "fgh" padded, "ij" plain.
  std::vector<FontRun> runs{{2, FontId{0}, false}, {3, FontId{0}, true}, {3, FontId{0}, true}, {2, FontId{0}, false}};
  auto layout = cache.layout_line("abcdefghij", kSize, runs, std::nullopt);
  EXPECT_EQ(xs(*layout), (std::vector<float>{0, 5, 13.5f, 18.5f, 23.5f, 28.5f, 33.5f, 38.5f, 47, 52}));
  EXPECT_EQ(layout->width, px(57));
}

TEST(LineLayoutPadding, SeparateRangesEachGetRoom) {
  auto platform = std::make_shared<FakeTextSystem>();
  LineLayoutCache cache(platform);
  std::vector<FontRun> runs{{1, FontId{0}, true}, {1, FontId{0}, false}, {1, FontId{0}, true}};
  auto layout = cache.layout_line("abc", kSize, runs, std::nullopt);
  EXPECT_EQ(xs(*layout), (std::vector<float>{3.5f, 12, 20.5f}));
  EXPECT_EQ(layout->width, px(29));
}

TEST(LineLayoutQueries, IndexForX) {
  auto platform = std::make_shared<FakeTextSystem>();
  LineLayoutCache cache(platform);
  auto runs = one_run("héllo");  // glyphs at x 0, 5, 10, 15, 20; indexes 0, 1, 3, 4, 5
  auto layout = cache.layout_line("héllo", kSize, runs, std::nullopt);
  EXPECT_EQ(layout->index_for_x(px(25)), std::nullopt);
  EXPECT_EQ(layout->index_for_x(px(24.9f)), 5u);
  EXPECT_EQ(layout->index_for_x(px(5)), 1u);
  EXPECT_EQ(layout->index_for_x(px(9.9f)), 1u);
  EXPECT_EQ(layout->index_for_x(px(10)), 3u);
  EXPECT_EQ(layout->index_for_x(px(-3)), 0u);

  EXPECT_EQ(layout->x_for_index(2), px(10));
  EXPECT_EQ(layout->x_for_index(6), px(25));
}

TEST(LineLayoutQueries, ClosestIndexForX) {
  auto platform = std::make_shared<FakeTextSystem>();
  LineLayoutCache cache(platform);
  auto runs = one_run("héllo");
  auto layout = cache.layout_line("héllo", kSize, runs, std::nullopt);
  struct Case {
    float x;
    size_t index;
  };
  for (auto [x, index] : std::vector<Case>{{-1, 0}, {0, 0}, {2.4f, 0}, {2.5f, 0}, {2.6f, 1}, {7.5f, 1}, {8, 3},
                                           {17.4f, 4}, {19, 5}, {22.5f, 6}, {100, 6}}) {
    EXPECT_EQ(layout->closest_index_for_x(px(x)), index) << "x = " << x;
  }

  auto one = one_run("a");
  auto single = cache.layout_line("a", kSize, one, std::nullopt);
  EXPECT_EQ(single->closest_index_for_x(px(2.5f)), 0u);
  EXPECT_EQ(single->closest_index_for_x(px(2.6f)), 1u);
}

class WrappedLineTest : public testing::Test {
 protected:
  std::shared_ptr<const WrappedLineLayout> wrap(std::string_view text, float width,
                                                std::optional<size_t> max_lines = std::nullopt) {
    auto runs = one_run(text);
    return cache.layout_wrapped_line(SharedString(text), kSize, runs, px(width), max_lines);
  }
  std::vector<size_t> boundary_indexes(const WrappedLineLayout& layout) {
    std::vector<size_t> out;
    for (const auto& b : layout.wrap_boundaries) out.push_back(layout.boundary_glyph(b).index);
    return out;
  }

  std::shared_ptr<FakeTextSystem> platform = std::make_shared<FakeTextSystem>();
  LineLayoutCache cache{platform};
};

TEST_F(WrappedLineTest, SpaceEndsTheRowWhenItFitsAndStartsTheNextWhenItDoesNot) {
  // "hello " is 30 px; the w ends at 35 px.
  auto fits_space = wrap("hello world", 32);
  EXPECT_EQ(boundary_indexes(*fits_space), (std::vector<size_t>{6}));
  EXPECT_EQ(fits_space->wrap_boundaries[0].start_x, px(30));

  // " world" does not fit either, so it breaks once more before the w.
  auto no_space = wrap("hello world", 27);
  EXPECT_EQ(boundary_indexes(*no_space), (std::vector<size_t>{5, 6}));
}

TEST_F(WrappedLineTest, NarrowerThanAGlyphBreaksBeforeEveryGlyphAfterTheFirst) {
  EXPECT_EQ(boundary_indexes(*wrap("abcd", 3)), (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(boundary_indexes(*wrap("abcd", 3, 2)), (std::vector<size_t>{1}));
  EXPECT_EQ(boundary_indexes(*wrap("abcd", 3, 0)), (std::vector<size_t>{1, 2, 3}));
}

TEST_F(WrappedLineTest, PunctuationIsABreakCandidate) {
  // "foo/bar": the slash may start a row.
  EXPECT_EQ(boundary_indexes(*wrap("foo/bar", 22)), (std::vector<size_t>{3}));
}

TEST_F(WrappedLineTest, PositionForIndex) {
  auto layout = wrap("hello world", 32);  // rows "hello " and "world"
  EXPECT_EQ(layout->position_for_index(0, px(20)), (Point<Pixels>{px(0), px(0)}));
  // The boundary's index is the end of the first row.
  EXPECT_EQ(layout->position_for_index(6, px(20)), (Point<Pixels>{px(30), px(0)}));
  EXPECT_EQ(layout->position_for_index(7, px(20)), (Point<Pixels>{px(5), px(20)}));
  EXPECT_EQ(layout->position_for_index(11, px(20)), (Point<Pixels>{px(25), px(20)}));
  EXPECT_EQ(layout->position_for_index(12, px(20)), std::nullopt);
  EXPECT_EQ(layout->max_row_width(), px(30));
}

TEST_F(WrappedLineTest, WrappedLayoutsShareTheUnwrappedOneAndRotateLikeIt) {
  auto wrapped = wrap("hello world", 32);
  auto runs = one_run("hello world");
  EXPECT_EQ(cache.layout_line("hello world", kSize, runs, std::nullopt), wrapped->unwrapped_layout);
  EXPECT_EQ(wrap("hello world", 32), wrapped);
  EXPECT_EQ(cache.layout_index(), (LineLayoutIndex{1, 1}));
  cache.rotate_frames();
  EXPECT_EQ(wrap("hello world", 32), wrapped);
  EXPECT_EQ(cache.layout_index(), (LineLayoutIndex{0, 1}));
  EXPECT_EQ(platform->calls().layout_line, 1u);
}

TEST_F(WrappedLineTest, PaddedRunStaysWithThePunctuationGluedToItsEnd) {
  // "a " plain, "bc" padded, ") e" plain. Glyph x: a 0, ' ' 5, b 13.5, c 18.5,
  // ) 27, ' ' 32, e 37; width 42.
  std::vector<FontRun> runs{{2, FontId{0}, false}, {2, FontId{0}, true}, {3, FontId{0}, false}};
  auto layout = cache.layout_wrapped_line(SharedString("a bc) e"), kSize, runs, px(33), std::nullopt);
  // The padded run is a candidate (at 10, its room included); the ")" after
  // it is not, though punctuation usually is.
  EXPECT_EQ(boundary_indexes(*layout), (std::vector<size_t>{2}));
  EXPECT_EQ(layout->wrap_boundaries[0].start_x, px(10));
}

}  // namespace
}  // namespace duve
