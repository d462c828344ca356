#include <gtest/gtest.h>

#include "qz_terminal_core/mappings/colors.h"
#include "qz_terminal_core/theme_compat.h"

namespace qz_terminal_core {
namespace {

using mappings::color_to_hsla;
using mappings::get_color_at_index;

Rgb8 rgb_of(const Hsla& c) { return hsla_to_rgb(c); }

struct ActiveReset {
  ~ActiveReset() {
    set_active_scheme(0);
    set_active_appearance_dark(true);
  }
};

TEST(Colors, SchemeKeys) {
  EXPECT_EQ(scheme_from_key(" NORD "), TerminalColorScheme::Nord);
  EXPECT_EQ(scheme_from_key("tokyo-night"), TerminalColorScheme::TokyoNight);
  EXPECT_EQ(scheme_from_key("solarized"), std::nullopt);
  EXPECT_EQ(scheme_from_key(""), std::nullopt);
  EXPECT_EQ(palette_index(std::nullopt), 0);
  EXPECT_EQ(palette_index(TerminalColorScheme::Github), 6);
}

TEST(Colors, IndexTable) {
  const Palette& p = all_scheme_palettes()[0].dark;
  struct Case {
    size_t index;
    Rgb8 rgb;
  };
  const Case cases[] = {
      {16, {0, 0, 0}},       {231, {255, 255, 255}}, {196, {255, 0, 0}}, {232, {8, 8, 8}},
      {255, {238, 238, 238}}, {1, {0xCD, 0x31, 0x31}}, {256, {0xCC, 0xCC, 0xCC}}, {257, {0x1C, 0x1C, 0x1E}},
      {300, {0xCC, 0xCC, 0xCC}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(rgb_of(get_color_at_index(c.index, p)), c.rgb);
  }
  // Index 268 is the colour of index 0; the named dim foreground is dim white.
  EXPECT_EQ(get_color_at_index(268, p), get_color_at_index(0, p));
  EXPECT_EQ(rgb_of(color_to_hsla(term::Color::named(term::kDimForeground), p)), (Rgb8{0xB8, 0xB8, 0xB8}));
  EXPECT_EQ(rgb_of(color_to_hsla(term::Color::rgb(1, 2, 3), p)), (Rgb8{1, 2, 3}));
  EXPECT_EQ(rgb_of(color_to_hsla(term::Color::indexed(196), p)), (Rgb8{255, 0, 0}));
}

TEST(Colors, PalettesFromSpecsShareDimAndBrightColours) {
  const auto& table = all_scheme_palettes();
  for (size_t i = 1; i < table.size(); ++i) {
    for (const Palette* p : {&table[i].dark, &table[i].light}) {
      for (size_t k = 0; k < 8; ++k) EXPECT_EQ((*p)[19 + k], (*p)[3 + k]);
      EXPECT_EQ((*p)[27], (*p)[0]);
    }
  }
}

TEST(Colors, ActivePaletteAndColorfgbg) {
  ActiveReset reset;
  EXPECT_EQ(colorfgbg_for_active_palette(), "15;0");
  set_active_scheme(palette_index(TerminalColorScheme::Gruvbox));
  set_active_appearance_dark(false);
  EXPECT_EQ(rgb_of(active_palette()[1]), (Rgb8{0xFB, 0xF1, 0xC7}));
  EXPECT_TRUE(palette_is_light(active_palette()));
  EXPECT_EQ(colorfgbg_for_active_palette(), "0;15");
  set_active_scheme(200);  // out of range: the last scheme
  EXPECT_EQ(&active_palette(), &all_scheme_palettes()[6].light);
}

}  // namespace
}  // namespace qz_terminal_core
