#include "qz_terminal_core/theme_compat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "util/utf8.h"

namespace qz_terminal_core {

namespace {

std::atomic<uint8_t> active_scheme_cell{0};
std::atomic<bool> active_appearance_cell{true};

Hsla hex(uint32_t rgb) {
  return rgba_color(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

// The vscode palettes carry their own dim colours and bright foreground.
Palette vscode(uint32_t fg, uint32_t bg, uint32_t cursor, const std::array<uint32_t, 16>& ansi,
               const std::array<uint32_t, 8>& dim, uint32_t bright_fg) {
  Palette p{};
  p[0] = hex(fg);
  p[1] = hex(bg);
  p[2] = hex(cursor);
  for (size_t i = 0; i < 16; ++i) p[3 + i] = hex(ansi[i]);
  for (size_t i = 0; i < 8; ++i) p[19 + i] = hex(dim[i]);
  p[27] = hex(bright_fg);
  return p;
}

std::array<SchemePalettes, 7> build_palettes() {
  std::array<SchemePalettes, 7> t{};
  t[0] = {
      vscode(0xCCCCCC, 0x1C1C1E, 0xFFFFFF,
             {0x000000, 0xCD3131, 0x0DBC79, 0xE5E510, 0x2472C8, 0xBC3FBC, 0x11A8CD, 0xE5E5E5, 0x666666, 0xF14C4C,
              0x23D18B, 0xF5F543, 0x3B8EEA, 0xD670D6, 0x29B8DB, 0xFFFFFF},
             {0x000000, 0xA32929, 0x0A9660, 0xB8B80D, 0x1D5B9E, 0x963296, 0x0D86A3, 0xB8B8B8}, 0xFFFFFF),
      vscode(0x4A4A4A, 0xFFFFFF, 0x111111,
             {0x5A5A5D, 0xCD3131, 0x00A000, 0x949800, 0x0451A5, 0xBC05BC, 0x0598BC, 0x747477, 0x828285, 0xCD3131,
              0x14CE14, 0xB5BA00, 0x0451A5, 0xBC05BC, 0x0598BC, 0xA5A5A5},
             {0x3A3A3A, 0xA42727, 0x0B7A0B, 0x7A7D00, 0x0B3B79, 0x8B038B, 0x04788F, 0x3A3A3A}, 0x2F2F2F),
  };
  auto spec = [](uint32_t bg, uint32_t fg, uint32_t cursor, std::array<uint32_t, 16> ansi) {
    return to_colors(PaletteSpec{ansi, bg, fg, cursor});
  };
  t[1] = {spec(0x1E1E2E, 0xCDD6F4, 0xF5E0DC,
               {0x45475A, 0xF38BA8, 0xA6E3A1, 0xF9E2AF, 0x89B4FA, 0xF5C2E7, 0x94E2D5, 0xA6ADC8, 0x585B70, 0xF37799,
                0x89D88B, 0xEBD391, 0x74A8FC, 0xF2AEDE, 0x6BD7CA, 0xBAC2DE}),
          spec(0xEFF1F5, 0x4C4F69, 0xDC8A78,
               {0x5C5F77, 0xD20F39, 0x40A02B, 0xDF8E1D, 0x1E66F5, 0xEA76CB, 0x179299, 0xACB0BE, 0x6C6F85, 0xDE293E,
                0x49AF3D, 0xEEA02D, 0x456EFF, 0xFE85D8, 0x2D9FA8, 0xBCC0CC})};
  t[2] = {spec(0x1A1B26, 0xC0CAF5, 0xC0CAF5,
               {0x15161E, 0xF7768E, 0x9ECE6A, 0xE0AF68, 0x7AA2F7, 0xBB9AF7, 0x7DCFFF, 0xA9B1D6, 0x414868, 0xF7768E,
                0x9ECE6A, 0xE0AF68, 0x7AA2F7, 0xBB9AF7, 0x7DCFFF, 0xC0CAF5}),
          spec(0xE1E2E7, 0x3760BF, 0x3760BF,
               {0xE9E9ED, 0xF52A65, 0x587539, 0x8C6C3E, 0x2E7DE9, 0x9854F1, 0x007197, 0x6172B0, 0xA1A6C5, 0xF52A65,
                0x587539, 0x8C6C3E, 0x2E7DE9, 0x9854F1, 0x007197, 0x3760BF})};
  t[3] = {spec(0x282828, 0xEBDBB2, 0xEBDBB2,
               {0x282828, 0xCC241D, 0x98971A, 0xD79921, 0x458588, 0xB16286, 0x689D6A, 0xA89984, 0x928374, 0xFB4934,
                0xB8BB26, 0xFABD2F, 0x83A598, 0xD3869B, 0x8EC07C, 0xEBDBB2}),
          spec(0xFBF1C7, 0x3C3836, 0x3C3836,
               {0xFBF1C7, 0xCC241D, 0x98971A, 0xD79921, 0x458588, 0xB16286, 0x689D6A, 0x7C6F64, 0x928374, 0x9D0006,
                0x79740E, 0xB57614, 0x076678, 0x8F3F71, 0x427B58, 0x3C3836})};
  t[4] = {spec(0x2E3440, 0xD8DEE9, 0xECEFF4,
               {0x3B4252, 0xBF616A, 0xA3BE8C, 0xEBCB8B, 0x81A1C1, 0xB48EAD, 0x88C0D0, 0xE5E9F0, 0x596377, 0xBF616A,
                0xA3BE8C, 0xEBCB8B, 0x81A1C1, 0xB48EAD, 0x8FBCBB, 0xECEFF4}),
          spec(0xE5E9F0, 0x414858, 0x7BB3C3,
               {0x3B4252, 0xBF616A, 0x96B17F, 0xC5A565, 0x81A1C1, 0xB48EAD, 0x7BB3C3, 0xA5ABB6, 0x4C566A, 0xBF616A,
                0x96B17F, 0xC5A565, 0x81A1C1, 0xB48EAD, 0x82AFAE, 0xECEFF4})};
  t[5] = {spec(0x282C34, 0xDCDFE4, 0xA3B3CC,
               {0x282C34, 0xE06C75, 0x98C379, 0xE5C07B, 0x61AFEF, 0xC678DD, 0x56B6C2, 0xDCDFE4, 0x5D677A, 0xE06C75,
                0x98C379, 0xE5C07B, 0x61AFEF, 0xC678DD, 0x56B6C2, 0xDCDFE4}),
          spec(0xFAFAFA, 0x383A42, 0xA5B4E5,
               {0x383A42, 0xE45649, 0x50A14F, 0xC18401, 0x0184BC, 0xA626A4, 0x0997B3, 0xBABABA, 0x4F525E, 0xE06C75,
                0x98C379, 0xD8B36E, 0x61AFEF, 0xC678DD, 0x56B6C2, 0xFFFFFF})};
  t[6] = {spec(0x0D1117, 0xE6EDF3, 0x2F81F7,
               {0x484F58, 0xFF7B72, 0x3FB950, 0xD29922, 0x58A6FF, 0xBC8CFF, 0x39C5CF, 0xB1BAC4, 0x6E7681, 0xFFA198,
                0x56D364, 0xE3B341, 0x79C0FF, 0xD2A8FF, 0x56D4DD, 0xFFFFFF}),
          spec(0xFFFFFF, 0x1F2328, 0x0969DA,
               {0x24292F, 0xCF222E, 0x116329, 0x4D2D00, 0x0969DA, 0x8250DF, 0x1B7C83, 0x6E7781, 0x57606A, 0xA40E26,
                0x1A7F37, 0x633C01, 0x218BFF, 0xA475F9, 0x3192AA, 0x8C959F})};
  return t;
}

}  // namespace

std::optional<TerminalColorScheme> scheme_from_key(std::string_view key) {
  std::string k(util::utf8::trim_whitespace(key));
  for (char& c : k) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (k == "catppuccin") return TerminalColorScheme::Catppuccin;
  if (k == "tokyo-night") return TerminalColorScheme::TokyoNight;
  if (k == "gruvbox") return TerminalColorScheme::Gruvbox;
  if (k == "nord") return TerminalColorScheme::Nord;
  if (k == "one-half") return TerminalColorScheme::OneHalf;
  if (k == "github") return TerminalColorScheme::Github;
  if (k == "vscode") return TerminalColorScheme::Vscode;
  return std::nullopt;
}

uint8_t palette_index(std::optional<TerminalColorScheme> scheme) {
  return static_cast<uint8_t>(scheme.value_or(TerminalColorScheme::Vscode));
}

Hsla rgba_color(uint8_t r, uint8_t g, uint8_t b) {
  return duve::Rgba{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}.to_hsla();
}

Rgb8 hsla_to_rgb(const Hsla& c) {
  duve::Rgba rgb = c.to_rgba();
  // Truncated; the small bias absorbs float error on exact channel values.
  auto byte = [](float v) { return static_cast<uint8_t>(std::min(255.0f, v * 255.0f + 1e-3f)); };
  return {byte(rgb.r), byte(rgb.g), byte(rgb.b)};
}

Palette to_colors(const PaletteSpec& spec) {
  Palette p{};
  p[0] = hex(spec.foreground);
  p[1] = hex(spec.background);
  p[2] = hex(spec.cursor);
  for (size_t i = 0; i < 16; ++i) p[3 + i] = hex(spec.ansi[i]);
  for (size_t i = 0; i < 8; ++i) p[19 + i] = p[3 + i];
  p[27] = p[0];
  return p;
}

const std::array<SchemePalettes, 7>& all_scheme_palettes() {
  static const auto table = build_palettes();
  return table;
}

void set_active_scheme(uint8_t index) { active_scheme_cell.store(index); }
void set_active_appearance_dark(bool dark) { active_appearance_cell.store(dark); }

const Palette& active_palette() {
  const auto& entry = all_scheme_palettes()[std::min<uint8_t>(active_scheme_cell.load(), 6)];
  return active_appearance_cell.load() ? entry.dark : entry.light;
}

bool palette_is_light(const Palette& palette) {
  duve::Rgba rgb = palette[1].to_rgba();
  return 0.2126f * rgb.r + 0.7152f * rgb.g + 0.0722f * rgb.b > 0.5f;
}

std::string_view colorfgbg_for_active_palette() { return palette_is_light(active_palette()) ? "0;15" : "15;0"; }

}  // namespace qz_terminal_core
