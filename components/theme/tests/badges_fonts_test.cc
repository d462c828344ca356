#include <gtest/gtest.h>

#include "test_colours.h"
#include "theme/badges.h"
#include "theme/fonts.h"

namespace qz_theme {
namespace {

TEST(Fonts, DefaultsTrimmingAndFallbacks) {
  EXPECT_EQ(mono_font_family(), "Lilex");
  EXPECT_EQ(terminal_font_family(), "Lilex Nerd Font");

  FontFamilyCell cell("x");
  set_font_family(cell, "  Menlo  ", kDefaultMonoFamily);
  EXPECT_EQ(cell.get(), "Menlo");
  set_font_family(cell, " \t\u00a0 ", kDefaultMonoFamily);
  EXPECT_EQ(cell.get(), "Lilex");
  set_font_family(cell, "", kDefaultTerminalFamily);
  EXPECT_EQ(cell.get(), "Lilex Nerd Font");

  set_font_family(mono_font_state_cell(), "Iosevka", kDefaultMonoFamily);
  const Font font = mono_font();
  EXPECT_EQ(font.family, "Iosevka");
  EXPECT_TRUE(font.features.empty());
  ASSERT_TRUE(font.fallbacks);
  ASSERT_EQ(font.fallbacks->families().size(), 4u);
  EXPECT_EQ(font.fallbacks->families()[0], "SF Mono");
  EXPECT_EQ(font.fallbacks->families()[3], "monospace");
  EXPECT_EQ(font.weight.value, 400.0f);
  set_font_family(mono_font_state_cell(), "", kDefaultMonoFamily);
}

TEST(Badges, ProfileNamesPickRowsByActiveAppearance) {
  EXPECT_EQ(profile_badge_colors(std::nullopt).text, hex(0x9abff7));
  EXPECT_EQ(profile_badge_colors("Blue").text, hex(0x9abff7));
  EXPECT_EQ(profile_badge_colors("neutral").background, hex(0xffffff, 0.1f));
  EXPECT_EQ(profile_badge_colors("Red").border, hex(0x527cbe, 0.72f));  // case-sensitive
  active_appearance_cell().store(false);
  EXPECT_EQ(profile_badge_colors("violet").text, hex(0x5a3a9a));
  EXPECT_EQ(profile_badge_colors("blue").background, hex(0xe7eefc));
  active_appearance_cell().store(true);
}

TEST(Badges, ProjectColoursFromHue) {
  const ProjectBadgeColors dark = project_badge_colors_for_appearance(true, 200.0f);
  EXPECT_RGBA_NEAR(dark.background, (Rgba{0.154f, 0.242f, 0.286f, 1.0f}));
  EXPECT_RGBA_NEAR(dark.text, (Rgba{0.65f, 0.743333f, 0.79f, 1.0f}));
  const ProjectBadgeColors light = project_badge_colors_for_appearance(false, 200.0f);
  EXPECT_RGBA_NEAR(light.background, (Rgba{0.7792f, 0.860267f, 0.9008f, 1.0f}));
  EXPECT_RGBA_NEAR(light.text, (Rgba{0.21f, 0.396667f, 0.49f, 1.0f}));

  for (float hue : {360.0f, -360.0f, 720.0f}) {
    EXPECT_EQ(project_badge_colors_for_appearance(true, hue).background,
              project_badge_colors_for_appearance(true, 0.0f).background);
  }
  EXPECT_EQ(project_badge_colors_for_appearance(true, NAN).text, project_badge_colors_for_appearance(true, 0.0f).text);
  const Rgba green = project_badge_colors_for_appearance(false, 120.0f).text;
  EXPECT_GT(green.g, green.r);
  EXPECT_GT(green.g, green.b);
}

}  // namespace
}  // namespace qz_theme
