#pragma once
// Keystrokes: one key press with its modifiers, as the platform reports it and
// as key bindings write it.
//
// The text form is modifiers, then the key, joined by "-": "ctrl-shift-k",
// "cmd--", "alt-e->é" (the last names what the key types). "cmd", "super",
// "win" and "secondary" all mean the platform modifier, which on Linux is the
// Super key.
//
//   auto k = duve::Keystroke::parse("cmd-shift-k");   // platform + shift, "k"
//   duve::Keystroke::should_match(typed, *k);
//
// Plain values; any thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace duve {

struct KeyModifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  // The platform's command modifier: Super on Linux.
  bool platform = false;
  bool function = false;

  bool modified() const { return control || alt || shift || platform || function; }
  int number_of_modifiers() const { return control + alt + shift + platform + function; }

  bool operator==(const KeyModifiers&) const = default;
};

// A keystroke text that does not parse.
struct InvalidKeystrokeError {
  std::string keystroke;

  std::string to_string() const;
  bool operator==(const InvalidKeystrokeError&) const = default;
};

struct Keystroke {
  KeyModifiers modifiers;
  // The key as bindings write it: a lower-case character ("a", "1", "[") or
  // a lower-case key name ("enter", "f5", "pagedown").
  std::string key;
  // What the keystroke types, when it types text ("A" for shift-a).
  std::optional<std::string> key_char;

  static std::expected<Keystroke, InvalidKeystrokeError> parse(std::string_view text);

  // Whether a typed keystroke triggers a binding's keystroke: exactly, through
  // the text an input method made of it, or through the US layout's shifted
  // symbols (a typed shift-1 matches a binding of "!", a binding of shift-1
  // matches a typed "!").
  static bool should_match(const Keystroke& typed, const Keystroke& binding);

  // The keystroke with the text an input method would type for it, when it
  // has none and no modifier other than shift.
  static Keystroke with_simulated_ime(Keystroke keystroke);

  // Display form: modifier symbols (control, alt, platform, shift; function is
  // not shown) followed by `display_key`.
  std::string to_display_string() const;

  bool operator==(const Keystroke&) const = default;
};

// The text form of modifiers and a key: "fn-", "ctrl-", "alt-", "cmd-",
// "shift-" (each when set, in that order), then the key.
std::string unparse(const KeyModifiers& modifiers, std::string_view key);

// Appends the key's display form ("A" for "a", arrows and key symbols for
// named keys) to `out`.
void display_key(std::string_view key, std::string& out);

// False for keys that type nothing (function keys, arrows, navigation keys,
// backspace, delete, escape).
bool is_printable_key(std::string_view key);

// The symbol shift makes of a single-byte base key on a US layout ("1" → "!").
std::optional<std::string_view> shifted_symbol_for_base_key(std::string_view key);

}  // namespace duve

template <>
struct fmt::formatter<duve::Keystroke> : fmt::formatter<std::string_view> {
  auto format(const duve::Keystroke& k, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(k.to_display_string(), ctx);
  }
};

template <>
struct fmt::formatter<duve::InvalidKeystrokeError> : fmt::formatter<std::string_view> {
  auto format(const duve::InvalidKeystrokeError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
