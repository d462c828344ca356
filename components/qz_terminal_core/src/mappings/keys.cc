#include "qz_terminal_core/mappings/keys.h"

#include <fmt/format.h>

#include "qz_terminal_core/term/mode.h"
#include "util/utf8.h"

namespace qz_terminal_core::mappings {

namespace {

constexpr char kEsc = '\x1b';

bool is_plain(const Modifiers& m) { return !m.shift && !m.alt && !m.control; }
bool is_shift_only(const Modifiers& m) { return m.shift && !m.alt && !m.control && !m.platform && !m.function; }

std::optional<std::string> control_char(char32_t c) {
  if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  if (c == U' ' || c == U'@' || c == U'`') return std::string(1, '\0');
  if (c >= U'A' && c <= U'Z') return std::string(1, static_cast<char>(c - 0x40));
  switch (c) {
    case U'[':
    case U'{':
      return std::string(1, kEsc);
    case U'\\':
    case U'|':
      return std::string(1, '\x1c');
    case U']':
    case U'}':
      return std::string(1, '\x1d');
    case U'^':
    case U'~':
      return std::string(1, '\x1e');
    case U'/':
    case U'_':
      return std::string(1, '\x1f');
    case U'?':
      return std::string(1, '\x7f');
    case U',':
      return std::string("\x1b[44;5u");
    case U'.':
      return std::string("\x1b[46;5u");
    default:
      return std::nullopt;
  }
}

}  // namespace

int modifier_code(const Modifiers& m) { return 1 + (m.shift ? 1 : 0) + (m.alt ? 2 : 0) + (m.control ? 4 : 0); }

std::string fkey(char final_byte, bool plain, int m) {
  return plain ? fmt::format("\x1bO{}", final_byte) : fmt::format("\x1b[1;{}{}", m, final_byte);
}

std::string arrow(char final_byte, bool plain, int m, bool app_cursor) {
  if (!plain) return fmt::format("\x1b[1;{}{}", m, final_byte);
  return app_cursor ? fmt::format("\x1bO{}", final_byte) : fmt::format("\x1b[{}", final_byte);
}

std::string tilde(int number, bool plain, int m) {
  return plain ? fmt::format("\x1b[{}~", number) : fmt::format("\x1b[{};{}~", number, m);
}

std::optional<std::string> encode_keystroke(const Keystroke& ks, uint32_t mode, bool option_as_meta) {
  const Modifiers& mods = ks.modifiers;
  const std::string& key = ks.key;
  const bool plain = is_plain(mods);
  const int m = modifier_code(mods);
  const bool app_cursor = (mode & term::mode::kAppCursor) != 0;
  const bool alt_screen = (mode & term::mode::kAltScreen) != 0;

  if (key == "space" && ks.key_char && !mods.control && !(mods.alt && option_as_meta)) return std::nullopt;

  // Shift with Home/End/PageUp/PageDown scrolls the history outside
  // full-screen programs; the view handles those.
  bool history_key = key == "home" || key == "end" || key == "pageup" || key == "pagedown";
  if (!(history_key && is_shift_only(mods) && !alt_screen)) {
    if (key == "up") return arrow('A', plain, m, app_cursor);
    if (key == "down") return arrow('B', plain, m, app_cursor);
    if (key == "right") return arrow('C', plain, m, app_cursor);
    if (key == "left") return arrow('D', plain, m, app_cursor);
    if (key == "home") return arrow('H', plain, m, app_cursor);
    if (key == "end") return arrow('F', plain, m, app_cursor);
    if (key == "pageup") return tilde(5, plain, m);
    if (key == "pagedown") return tilde(6, plain, m);
  }
  if (key == "insert") return tilde(2, plain, m);
  if (key == "delete") return tilde(3, plain, m);
  if (key == "f1") return fkey('P', plain, m);
  if (key == "f2") return fkey('Q', plain, m);
  if (key == "f3") return fkey('R', plain, m);
  if (key == "f4") return fkey('S', plain, m);
  if (key.size() >= 2 && key[0] == 'f' && key.find_first_not_of("0123456789", 1) == std::string::npos) {
    static constexpr int kNumbers[] = {15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    int n = std::stoi(key.substr(1, 3));
    if (n >= 5 && n <= 20) return tilde(kNumbers[n - 5], plain, m);
  }
  if (key == "tab") return mods.shift ? std::string("\x1b[Z") : std::string("\t");
  if (key == "enter") return mods.alt ? std::string("\x1b\r") : mods.shift ? std::string("\n") : std::string("\r");
  if (key == "numpad_enter") return std::string("\r");
  if (key == "backspace") {
    return mods.alt ? std::string("\x1b\x7f") : mods.control ? std::string("\b") : std::string("\x7f");
  }
  if (key == "back") return std::string("\x7f");
  if (key == "escape") return std::string(1, kEsc);
  if (key == "space" && mods.control) return std::string(1, '\0');
  if (key.starts_with("numpad_") && key.size() == 8 && key[7] >= '0' && key[7] <= '9') return std::string(1, key[7]);
  if (key == "numpad_add") return std::string("+");
  if (key == "numpad_subtract") return std::string("-");
  if (key == "numpad_multiply") return std::string("*");
  if (key == "numpad_divide") return std::string("/");
  if (key == "numpad_decimal") return std::string(".");

  std::string_view name = key == "space" ? std::string_view(" ") : std::string_view(key);
  if (name.empty()) return std::nullopt;
  auto decoded = util::utf8::decode(name);
  if (decoded.length != name.size()) return ks.key_char;  // another named key
  char32_t c = decoded.scalar;
  std::string utf8;
  util::utf8::append(utf8, c);
  if (mods.control) {
    if (auto code = control_char(c)) return code;
    return utf8;
  }
  if (mods.alt && option_as_meta) {
    if (ks.key_char && ks.key_char->size() == 1 && (*ks.key_char)[0] >= 0x21 && (*ks.key_char)[0] <= 0x7E) {
      if (*ks.key_char == name) return std::string(1, kEsc) + utf8;
      return std::nullopt;
    }
    return std::string(1, kEsc) + utf8;
  }
  if (!ks.key_char) return utf8;
  return std::nullopt;
}

std::string encode_paste(std::string_view text, bool bracketed) {
  std::string out;
  out.reserve(text.size() + 12);
  if (bracketed) {
    out = "\x1b[200~";
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\x1b') continue;
      if (text[i] == '\xc2' && i + 1 < text.size() && text[i + 1] == '\x9b') {
        ++i;
        continue;
      }
      out += text[i];
    }
    out += "\x1b[201~";
    return out;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\r';
      ++i;
    } else if (text[i] == '\n') {
      out += '\r';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace qz_terminal_core::mappings
