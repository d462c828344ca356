#include "qz_terminal_core/mappings/colors.h"

namespace qz_terminal_core::mappings {

Hsla get_color_at_index(size_t index, const Palette& palette) {
  if (index < 16) return palette[index + 3];
  if (index < 232) {
    size_t n = index - 16;
    auto level = [](size_t k) { return static_cast<uint8_t>(k == 0 ? 0 : 55 + 40 * k); };
    return rgba_color(level(n / 36), level((n / 6) % 6), level(n % 6));
  }
  if (index < 256) {
    auto grey = static_cast<uint8_t>(8 + 10 * (index - 232));
    return rgba_color(grey, grey, grey);
  }
  switch (index) {
    case 256: return palette[0];
    case 257: return palette[1];
    case 258: return palette[2];
    case 267: return palette[27];
    case 268: return palette[3];
    default:
      if (index >= 259 && index <= 266) return palette[19 + (index - 259)];
      return palette[0];
  }
}

Hsla color_to_hsla(term::Color color, const Palette& palette) {
  switch (color.kind()) {
    case term::Color::Kind::Named:
      if (color.named_slot() == term::kDimForeground) return palette[26];
      return get_color_at_index(color.named_slot(), palette);
    case term::Color::Kind::Indexed:
      return get_color_at_index(color.index(), palette);
    case term::Color::Kind::Rgb: {
      auto c = color.as_rgb();
      return rgba_color(c.r, c.g, c.b);
    }
  }
  return palette[0];
}

}  // namespace qz_terminal_core::mappings
