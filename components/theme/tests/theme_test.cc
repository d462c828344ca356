#include "theme/theme.h"

#include <thread>

#include <gtest/gtest.h>

namespace qz_theme {
namespace {

class ThemeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    clear_theme_override();
    active_appearance_cell().store(true);
  }
};

TEST_F(ThemeTest, DarkIsTheDefaultAndTheFlagSelectsLight) {
  EXPECT_EQ(active_theme()->background, hex(0x1c1c1e));
  EXPECT_FALSE(is_light_theme());
  active_appearance_cell().store(false, std::memory_order_release);
  EXPECT_EQ(active_theme()->background, hex(0xffffff));
  EXPECT_EQ(active_syntax_theme()->keyword, hex(0xd73a49));
  EXPECT_TRUE(is_light_theme());
}

TEST_F(ThemeTest, RecordsKeepTheirTableValues) {
  EXPECT_EQ(Theme::dark().panel_bg, hex(0x242426, 0.94f));
  EXPECT_EQ(Theme::light().window_glass, hex(0xf8f8fa, 0.76f));
  EXPECT_EQ(Theme::dark().swatch_green_alt, hex(0x4caf50));
  EXPECT_EQ(Theme::light().pill_active_bg, hex(0xffffff, 0.6f));
  EXPECT_EQ(Theme::light().radius, 14.0f);
  EXPECT_EQ(SyntaxTheme::dark().tag, hex(0x7ee787));
  EXPECT_EQ(SyntaxTheme::light().text, hex(0x24292e));
}

TEST_F(ThemeTest, BlendEndsRadiusAndExtrapolation) {
  const Theme& d = Theme::dark();
  const Theme& l = Theme::light();
  EXPECT_EQ(lerp_themes(d, l, 0.0f), d);
  const Theme end = lerp_themes(d, l, 1.0f);
  for (auto field : {&Theme::panel_bg, &Theme::background, &Theme::text, &Theme::swatch_green_alt}) {
    EXPECT_NEAR((end.*field).r, (l.*field).r, 1e-6);
    EXPECT_NEAR((end.*field).a, (l.*field).a, 1e-6);
  }

  Theme a = d;
  a.radius = 4.0f;
  EXPECT_EQ(lerp_themes(a, l, 0.49f).radius, 4.0f);
  EXPECT_EQ(lerp_themes(a, l, 0.5f).radius, 14.0f);

  const Theme far = lerp_themes(d, l, 1.5f);
  EXPECT_NEAR(far.background.r, 0.1098f + (1.0f - 0.1098f) * 1.5f, 1e-4);
  // The last colour field is blended too (the blend walks all 57).
  EXPECT_NEAR(lerp_themes(d, l, 0.5f).swatch_green_alt.r, (d.swatch_green_alt.r + l.swatch_green_alt.r) / 2, 1e-6);
  EXPECT_NEAR(lerp_syntax_themes(SyntaxTheme::dark(), SyntaxTheme::light(), 0.5f).text.g,
              (SyntaxTheme::dark().text.g + SyntaxTheme::light().text.g) / 2, 1e-6);
}

TEST_F(ThemeTest, OverridesArePerThreadAndClearTogether) {
  Theme blue = Theme::dark();
  blue.text = hex(0x0000ff);
  set_theme_override(blue);
  set_syntax_override(SyntaxTheme::light());
  EXPECT_TRUE(has_theme_override());
  EXPECT_EQ(active_theme()->text, hex(0x0000ff));
  EXPECT_EQ(active_syntax_theme()->keyword, SyntaxTheme::light().keyword);

  Rgba other_thread_text;
  std::thread([&] { other_thread_text = active_theme()->text; }).join();
  EXPECT_EQ(other_thread_text, Theme::dark().text);

  clear_theme_override();
  EXPECT_FALSE(has_theme_override());
  EXPECT_EQ(active_syntax_theme()->keyword, SyntaxTheme::dark().keyword);

  set_syntax_override(SyntaxTheme::light());
  EXPECT_FALSE(has_theme_override());
}

TEST_F(ThemeTest, HeldThemeOutlivesALaterOverride) {
  Theme first = Theme::dark();
  first.text = hex(0x112233);
  set_theme_override(first);
  ThemeHandle held = active_theme();
  Theme second = Theme::dark();
  second.text = hex(0x445566);
  set_theme_override(second);
  clear_theme_override();
  // Under the sanitizers a freed record would be reported here.
  EXPECT_EQ(held->text, hex(0x112233));
}

}  // namespace
}  // namespace qz_theme
