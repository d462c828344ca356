#pragma once
// Display width of a character: 0 (combining, joiners), 1 or 2 columns.

#include <array>
#include <cstdint>

namespace qz_terminal_core::term {

// Two bits per character of the Basic Multilingual Plane, computed at
// compile time; CJK text then costs one load per character.
extern const std::array<uint8_t, 0x10000 / 4> kBmpWidths;

// Beyond the Basic Multilingual Plane (emoji, rare ideographs).
int astral_char_width(char32_t c);

inline int char_width(char32_t c) {
  if (c < 0xA0) return 1;
  if (c < 0x10000) return (kBmpWidths[c / 4] >> ((c % 4) * 2)) & 3;
  return astral_char_width(c);
}

}  // namespace qz_terminal_core::term
