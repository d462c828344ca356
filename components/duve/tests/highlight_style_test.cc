#include "duve/highlight_style.h"

#include <gtest/gtest.h>

#include <vector>

#include "duve/object_fit.h"

namespace duve {
namespace {

HighlightStyle colored(Hsla c) {
  HighlightStyle h;
  h.color = c;
  return h;
}

HighlightStyle weighted(FontWeight w) {
  HighlightStyle h;
  h.font_weight = w;
  return h;
}

HighlightStyle faded(float f) {
  HighlightStyle h;
  h.fade = f;
  return h;
}

std::vector<HighlightedRange> collect(CombinedHighlights it) {
  std::vector<HighlightedRange> out;
  while (auto next = it.next()) out.push_back(*next);
  return out;
}

TEST(HighlightLayering, ColorsBlendFadesCompound) {
  Hsla red = hsla(0, 1, 0.5f, 1);
  Hsla half_blue = hsla(2.0f / 3.0f, 1, 0.5f, 0.5f);

  HighlightStyle both = colored(red);
  both.highlight(colored(half_blue));
  EXPECT_EQ(both.color, Hsla::blend(red, half_blue));

  HighlightStyle unset;
  unset.highlight(colored(half_blue));
  EXPECT_EQ(unset.color, half_blue);

  HighlightStyle f = faded(0.5f);
  f.highlight(faded(0.5f));
  EXPECT_FLOAT_EQ(*f.fade, 0.75f);
  HighlightStyle clamped = faded(1.0f);
  clamped.highlight(faded(0.8f));
  EXPECT_EQ(*clamped.fade, 1.0f);

  // Background colours are replaced, not blended.
  HighlightStyle bg;
  bg.background_color = red;
  HighlightStyle bg2;
  bg2.background_color = half_blue;
  bg.highlight(bg2);
  EXPECT_EQ(bg.background_color, half_blue);
}

TEST(HighlightCombine, SplitsAtEveryEndpoint) {
  Hsla red = hsla(0, 1, 0.5f, 1);
  std::vector<HighlightedRange> first = {{{0, 5}, colored(red)}};
  std::vector<HighlightedRange> second = {{{3, 8}, weighted(FontWeight::bold())}};
  HighlightStyle red_bold = colored(red);
  red_bold.font_weight = FontWeight::bold();

  EXPECT_EQ(collect(combine_highlights(first, second)),
            (std::vector<HighlightedRange>{
                {{0, 3}, colored(red)}, {{3, 5}, red_bold}, {{5, 8}, weighted(FontWeight::bold())}}));
}

TEST(HighlightCombine, EdgeCases) {
  Hsla red = hsla(0, 1, 0.5f, 1);
  std::vector<HighlightedRange> empty_range = {{{4, 4}, colored(red)}, {{6, 2}, colored(red)}};
  EXPECT_TRUE(collect(combine_highlights(empty_range, {})).empty());

  std::vector<HighlightedRange> adjacent = {{{0, 5}, colored(red)}, {{5, 10}, faded(0.5f)}};
  EXPECT_EQ(collect(combine_highlights(adjacent, {})),
            (std::vector<HighlightedRange>{{{0, 5}, colored(red)}, {{5, 10}, faded(0.5f)}}));

  // Gaps produce nothing; nested ranges split their container.
  std::vector<HighlightedRange> outer = {{{2, 10}, faded(0.5f)}, {{20, 22}, faded(0.1f)}};
  std::vector<HighlightedRange> inner = {{{4, 6}, faded(0.5f)}};
  EXPECT_EQ(collect(combine_highlights(outer, inner)),
            (std::vector<HighlightedRange>{{{2, 4}, faded(0.5f)},
                                           {{4, 6}, faded(0.75f)},
                                           {{6, 10}, faded(0.5f)},
                                           {{20, 22}, faded(0.1f)}}));
}

TEST(ObjectFitBounds, Cases) {
  Bounds<Pixels> square{{px(0), px(0)}, {px(100), px(100)}};
  Size<DevicePixels> wide{device_px(100), device_px(50)};
  Size<DevicePixels> small{device_px(10), device_px(10)};
  struct Case {
    ObjectFit fit;
    Size<DevicePixels> image;
    Bounds<Pixels> expected;
  };
  const Case cases[] = {
      {ObjectFit::Fill, wide, square},
      {ObjectFit::Contain, wide, {{px(0), px(25)}, {px(100), px(50)}}},
      {ObjectFit::Cover, wide, {{px(-50), px(0)}, {px(200), px(100)}}},
      {ObjectFit::ScaleDown, small, {{px(45), px(45)}, {px(10), px(10)}}},
      {ObjectFit::ScaleDown, {device_px(400), device_px(100)}, {{px(0), px(37.5f)}, {px(100), px(25)}}},
      {ObjectFit::None, small, {{px(0), px(0)}, {px(10), px(10)}}},
      {ObjectFit::Contain, {device_px(50), device_px(100)}, {{px(25), px(0)}, {px(50), px(100)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.fit, c.image));
    EXPECT_EQ(get_bounds(c.fit, square, c.image), c.expected);
  }
}

}  // namespace
}  // namespace duve
