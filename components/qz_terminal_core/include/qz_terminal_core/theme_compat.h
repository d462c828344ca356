#pragma once
// The seven built-in terminal colour schemes, each with a dark and a light
// palette, and the process-wide choice of the active one.
//
// The active scheme and appearance are single atomic bytes: the application
// sets them from the UI thread whenever the settings or the theme change, and
// every lookup (rendering, styled excerpts, the COLORFGBG of new terminals)
// reads them anew.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "duve/color.h"

namespace qz_terminal_core {

using duve::Hsla;

struct Rgb8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb8&) const = default;
};

enum class TerminalColorScheme : uint8_t { Vscode, Catppuccin, TokyoNight, Gruvbox, Nord, OneHalf, Github };

// Trimmed and ASCII-lower-cased, one of "catppuccin", "tokyo-night",
// "gruvbox", "nord", "one-half", "github", "vscode"; nothing otherwise.
std::optional<TerminalColorScheme> scheme_from_key(std::string_view key);
// The palette index of a scheme (its position in the palette table).
uint8_t palette_index(std::optional<TerminalColorScheme> scheme);

// 19 colours 0xRRGGBB: ANSI 0 to 15, then background, foreground, cursor.
struct PaletteSpec {
  std::array<uint32_t, 16> ansi;
  uint32_t background;
  uint32_t foreground;
  uint32_t cursor;
};

// Slots: 0 foreground, 1 background, 2 cursor, 3..18 ANSI 0..15, 19..26 dim
// 0..7, 27 bright foreground.
using Palette = std::array<Hsla, 28>;

Palette to_colors(const PaletteSpec& spec);

struct SchemePalettes {
  Palette dark;
  Palette light;
};
// Seven entries indexed by palette index; built once.
const std::array<SchemePalettes, 7>& all_scheme_palettes();

void set_active_scheme(uint8_t palette_index);
void set_active_appearance_dark(bool dark);
// The active scheme's palette in the active appearance.
const Palette& active_palette();

// Standard RGB to HSL, opaque.
Hsla rgba_color(uint8_t r, uint8_t g, uint8_t b);
// HSL back to RGB: each channel clamped to 0..1, times 255, truncated.
Rgb8 hsla_to_rgb(const Hsla& c);
// The palette's background counts as light (luminance above 0.5).
bool palette_is_light(const Palette& palette);
// "0;15" on a light background, else "15;0".
std::string_view colorfgbg_for_active_palette();

}  // namespace qz_terminal_core
