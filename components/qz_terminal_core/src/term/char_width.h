#pragma once
// Display width of a character: 0 (combining, joiners), 1 or 2 columns.

namespace qz_terminal_core::term {

int char_width(char32_t c);

}  // namespace qz_terminal_core::term
