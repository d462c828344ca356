#pragma once
// Options of one emulator instance.

#include <cstddef>
#include <string>

namespace qz_terminal_core::term {

enum class CursorShape : uint8_t { Block, Underline, Beam, HollowBlock, Hidden };

struct CursorStyle {
  CursorShape shape = CursorShape::Block;
  bool blinking = false;
  bool operator==(const CursorStyle&) const = default;
};

struct Config {
  // Lines kept above the screen (at most 100,000).
  size_t scrolling_history = 10000;
  // Characters that end a word for double-click selection (UTF-8).
  std::string semantic_escape_chars = ",\u2502`|:\"' ()[]{}<>\t";
  CursorStyle default_cursor_style;
  // OSC 52 reads hand any program the user's clipboard: off unless asked for.
  bool allow_clipboard_read = false;
  // Largest OSC 52 text a program may put on the clipboard, decoded bytes.
  size_t max_clipboard_store_bytes = 1 << 20;
};

inline constexpr size_t kMaxScrollingHistory = 100000;

}  // namespace qz_terminal_core::term
