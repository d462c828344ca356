#pragma once
// Keystrokes to the bytes a terminal program expects (xterm conventions).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz_terminal_core::mappings {

struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool platform = false;
  bool function = false;
};

// A typed key: its lower-case name ("a", "up", "f5", "pageup", "space",
// "numpad_1"), the text the keyboard layout produced for it, its modifiers.
struct Keystroke {
  std::string key;
  std::optional<std::string> key_char;
  Modifiers modifiers;
};

// The modifier parameter: 1 + shift + 2·alt + 4·control.
int modifier_code(const Modifiers& m);

std::string fkey(char final_byte, bool plain, int m);
std::string arrow(char final_byte, bool plain, int m, bool app_cursor);
std::string tilde(int number, bool plain, int m);

// Nothing when the keystroke is not encoded here (the text input delivers
// what it types). `mode` holds the terminal's mode flags.
std::optional<std::string> encode_keystroke(const Keystroke& keystroke, uint32_t mode, bool option_as_meta);

// Pasted text as the program receives it. Bracketed: wrapped in the paste
// markers with every ESC (and the C1 form of CSI) removed, so the text cannot
// close the brackets itself and run as typed commands. Otherwise CR LF and LF
// become CR, as the Return key sends.
std::string encode_paste(std::string_view text, bool bracketed);

}  // namespace qz_terminal_core::mappings
