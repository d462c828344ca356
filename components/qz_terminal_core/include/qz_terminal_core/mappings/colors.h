#pragma once
// Terminal cell colours to UI colours through a palette.

#include "qz_terminal_core/term/cell.h"
#include "qz_terminal_core/theme_compat.h"

namespace qz_terminal_core::mappings {

// Index of the 269 colour slots: 0..15 ANSI, 16..231 the 6×6×6 cube,
// 232..255 greys, 256 foreground, 257 background, 258 cursor, 259..266 dim,
// 267 bright foreground, 268 (dim foreground) the colour of index 0; any
// other index the foreground.
Hsla get_color_at_index(size_t index, const Palette& palette);
// A named colour by the same table, except that the named dim foreground is
// dim white; RGB directly; an indexed colour through `get_color_at_index`.
Hsla color_to_hsla(term::Color color, const Palette& palette);

}  // namespace qz_terminal_core::mappings
