#include "duve/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "duve/background.h"
#include "duve/style.h"

namespace duve {
namespace {

void expect_rgba_near(const Rgba& actual, const Rgba& expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6) << fmt::format("{}", actual);
  EXPECT_NEAR(actual.g, expected.g, 1e-6) << fmt::format("{}", actual);
  EXPECT_NEAR(actual.b, expected.b, 1e-6) << fmt::format("{}", actual);
  EXPECT_NEAR(actual.a, expected.a, 1e-6) << fmt::format("{}", actual);
}

TEST(ColorHex, ParsesEveryForm) {
  struct Case {
    std::string_view text;
    Rgba expected;
  };
  const Case cases[] = {
      {"#fff", {1, 1, 1, 1}},
      {"#f008", {1, 0, 0, 0x88 / 255.0f}},
      {"  #336699\t", {0.2f, 0.4f, 0.6f, 1}},
      {"#33669980", {0.2f, 0.4f, 0.6f, 128 / 255.0f}},
      {"#ABCDEF", {0xab / 255.0f, 0xcd / 255.0f, 0xef / 255.0f, 1}},
      {"#+f+f+f", {15 / 255.0f, 15 / 255.0f, 15 / 255.0f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Rgba::try_from(c.text);
    ASSERT_TRUE(parsed) << parsed.error().to_string();
    expect_rgba_near(*parsed, c.expected);
  }
}

TEST(ColorHex, ErrorTexts) {
  const std::string expected_forms = "Expected #rgb, #rgba, #rrggbb, or #rrggbbaa";
  struct Case {
    std::string_view text;
    std::string message;
  };
  const Case cases[] = {
      {"336699", "invalid RGBA hex color: '336699'. " + expected_forms},
      {"a#336699", "invalid RGBA hex color: 'a#336699'. " + expected_forms},
      {"#12345", "invalid RGBA hex color: '#12345'. " + expected_forms},
      {"#", "invalid RGBA hex color: '#'. " + expected_forms},
      {" #12 ", "invalid RGBA hex color: ' #12 '. " + expected_forms},
      {"", "invalid RGBA hex color: ''. " + expected_forms},
      {"#ggg", "invalid digit found in string"},
      {"#+ff", "invalid digit found in string"},
      {"#-fffff", "invalid digit found in string"},
      {"#a\u00e9aaa", "invalid unicode characters in color: r component of #rrggbb/#rrggbbaa for value: '#a\u00e9aaa'"},
      {"#aa\u00e9aa", "invalid digit found in string"},
      {"#aaa\u00e9a", "invalid unicode characters in color: g component of #rrggbb/#rrggbbaa for value: '#aaa\u00e9a'"},
      {"#\u00e9a", "invalid unicode characters in color: r component of #rgb/#rgba for value: '#\u00e9a'"},
      {"#aa\u00e9", "invalid unicode characters in color: b component of #rgb/#rgba for value: '#aa\u00e9'"},
      {"#\u00e9\u00e9\u00e9", "invalid digit found in string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Rgba::try_from(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().to_string(), c.message);
  }
}

TEST(ColorConversion, RoundTripsThroughHsl) {
  for (int r = 0; r <= 255; r += 51) {
    for (int g = 0; g <= 255; g += 17) {
      for (int b = 0; b <= 255; b += 85) {
        Rgba c{r / 255.0f, g / 255.0f, b / 255.0f, 0.5f};
        SCOPED_TRACE(fmt::format("{}", c));
        Hsla h = c.to_hsla();
        EXPECT_GE(h.h, 0.0f);
        EXPECT_LT(h.h, 1.0f);
        expect_rgba_near(h.to_rgba(), c);
      }
    }
  }
}

TEST(ColorConversion, KnownValues) {
  Hsla green = Rgba{0, 1, 0, 1}.to_hsla();
  EXPECT_FLOAT_EQ(green.h, 1.0f / 3.0f);
  EXPECT_EQ(green.s, 1.0f);
  EXPECT_EQ(green.l, 0.5f);
  EXPECT_EQ(green.a, 1.0f);

  // Hue 1 is red, as hue 0 is.
  expect_rgba_near(hsla(1.0f, 1.0f, 0.5f, 1.0f).to_rgba(), hsla(0.0f, 1.0f, 0.5f, 1.0f).to_rgba());
  expect_rgba_near(hsla(0.0f, 1.0f, 0.5f, 1.0f).to_rgba(), {1, 0, 0, 1});
  // Saturation is exactly 0 for black and white.
  EXPECT_EQ(Rgba({1, 1, 1, 1}).to_hsla(), white());
  EXPECT_EQ(Rgba({0, 0, 0, 1}).to_hsla(), black());
  // Out-of-range input is clamped on the way to RGB.
  expect_rgba_near(hsla(0.0f, 2.0f, 0.5f, 1.0f).to_rgba(), {1, 0, 0, 1});
  expect_rgba_near(rgb(0x336699).to_rgba(), {0.2f, 0.4f, 0.6f, 1});
}

TEST(ColorBlend, Cases) {
  Hsla bottom = rgb(0x204060);
  Hsla top = hsla(0.5f, 0.5f, 0.5f, 1.0f);
  EXPECT_EQ(Hsla::blend(bottom, top), top);
  EXPECT_EQ(Hsla::blend(bottom, top.opacity(0.0f)), bottom);
  EXPECT_EQ(Hsla::blend(bottom, hsla(0.5f, 0.5f, 0.5f, -1.0f)), bottom);

  Hsla grey = Hsla::blend(black(), white().opacity(0.5f));
  EXPECT_FLOAT_EQ(grey.l, 0.5f);
  EXPECT_EQ(grey.s, 0.0f);
  EXPECT_EQ(grey.a, 1.0f);

  // The result keeps the bottom's alpha.
  Hsla tinted = Hsla::blend(hsla(0.0f, 1.0f, 0.5f, 0.25f), hsla(2.0f / 3.0f, 1.0f, 0.5f, 0.5f));
  EXPECT_EQ(tinted.a, 0.25f);
  expect_rgba_near(tinted.to_rgba(), {0.5f, 0.0f, 0.5f, 0.25f});
}

TEST(ColorEquality, IsBitwise) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(hsla(0.0f, 0, 0, 1), hsla(-0.0f, 0, 0, 1));
  EXPECT_EQ(hsla(nan, 0, 0, 1), hsla(nan, 0, 0, 1));
}

TEST(ColorBackground, SolidFromColorAndFill) {
  Fill fill = Rgba{0, 1, 0, 1};
  const Background& b = fill.color;
  EXPECT_EQ(b.tag, BackgroundTag::Solid);
  EXPECT_EQ(b.color_space, ColorSpace::Default);
  EXPECT_FLOAT_EQ(b.solid.h, 1.0f / 3.0f);
  EXPECT_EQ(b.solid.s, 1.0f);
  EXPECT_EQ(b.solid.l, 0.5f);
  EXPECT_EQ(b.gradient_angle_or_pattern_height, 0.0f);
  EXPECT_EQ(b.colors[0], LinearColorStop{});
  EXPECT_EQ(b.colors[1], LinearColorStop{});
}

TEST(ColorBackground, DebugText) {
  Hsla c = hsla(0, 0, 1, 1);
  EXPECT_EQ(fmt::format("{}", solid_background(c)), "Solid(Hsla { h: 0, s: 0, l: 1, a: 1 })");
  EXPECT_EQ(fmt::format("{}", pattern_slash(c, 4)), "PatternSlash(Hsla { h: 0, s: 0, l: 1, a: 1 }, 4)");
  EXPECT_EQ(fmt::format("{}", noise_grain(c, 0.5f)), "NoiseGrain(Hsla { h: 0, s: 0, l: 1, a: 1 }, 0.5)");
  EXPECT_EQ(fmt::format("{}", linear_gradient(90, {c, 0}, {c, 1})),
            "LinearGradient(90, LinearColorStop { color: Hsla { h: 0, s: 0, l: 1, a: 1 }, percentage: 0 }, "
            "LinearColorStop { color: Hsla { h: 0, s: 0, l: 1, a: 1 }, percentage: 1 })");
}

}  // namespace
}  // namespace duve
