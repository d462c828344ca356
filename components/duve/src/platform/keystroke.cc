#include "duve/platform/keystroke.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/shifted_symbols.h"
#include "unicode.h"

namespace duve {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Sets the modifier a component names; false when it names none.
bool apply_modifier(std::string_view component, KeyModifiers& modifiers) {
  if (equals_ignoring_ascii_case(component, "ctrl")) {
    modifiers.control = true;
  } else if (equals_ignoring_ascii_case(component, "alt")) {
    modifiers.alt = true;
  } else if (equals_ignoring_ascii_case(component, "shift")) {
    modifiers.shift = true;
  } else if (equals_ignoring_ascii_case(component, "fn")) {
    modifiers.function = true;
  } else if (equals_ignoring_ascii_case(component, "cmd") || equals_ignoring_ascii_case(component, "super") ||
             equals_ignoring_ascii_case(component, "win") || equals_ignoring_ascii_case(component, "secondary")) {
    modifiers.platform = true;
  } else {
    return false;
  }
  return true;
}

std::vector<std::string_view> split_at_dashes(std::string_view text) {
  std::vector<std::string_view> components;
  size_t start = 0;
  for (size_t dash; (dash = text.find('-', start)) != std::string_view::npos; start = dash + 1) {
    components.push_back(text.substr(start, dash - start));
  }
  components.push_back(text.substr(start));
  return components;
}

}  // namespace

std::string InvalidKeystrokeError::to_string() const {
  return fmt::format(
      "Invalid keystroke \"{}\". Expected a sequence of modifiers (`ctrl`, `alt`, `shift`, `fn`, `cmd`, `super`, or "
      "`win`) followed by a key, separated by `-`.",
      keystroke);
}

std::expected<Keystroke, InvalidKeystrokeError> Keystroke::parse(std::string_view text) {
  auto invalid = [&] { return std::unexpected(InvalidKeystrokeError{std::string(text)}); };
  const std::vector<std::string_view> components = split_at_dashes(text);

  Keystroke result;
  bool has_key = false;
  for (size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i];
    if (apply_modifier(component, result.modifiers)) continue;

    // A key: only the dash key itself or a typed-text suffix may follow it.
    if (i + 1 < components.size()) {
      std::string_view next = components[i + 1];
      if (next.empty() && text.ends_with('-')) {
        result.key.assign(1, '-');  // not = "-": g++ 12 warns falsely on it
        has_key = true;
        break;
      }
      if (next.size() >= 2 && next.front() == '>') {
        result.key = std::string(component);
        result.key_char = std::string(next.substr(1));
        has_key = true;
        ++i;
        continue;
      }
      return invalid();
    }
    if (component.size() == 1 && component[0] >= 'A' && component[0] <= 'Z') {
      result.key = ascii_lowercase(component);
      result.modifiers.shift = true;
    } else {
      result.key = ascii_lowercase(component);
    }
    has_key = true;
  }

  if (!has_key) {
    // A lone modifier (or modifiers ending in one) binds the modifier key.
    KeyModifiers& m = result.modifiers;
    std::pair<bool*, std::string_view> candidates[] = {
        {&m.shift, "shift"},       {&m.control, "control"},   {&m.alt, "alt"},
        {&m.platform, "platform"}, {&m.function, "function"},
    };
    for (auto& [flag, name] : candidates) {
      if (*flag) {
        *flag = false;
        result.key = name;
        has_key = true;
        break;
      }
    }
  }
  // An empty key ("ctrl-", "") would make a binding no typed key can match.
  if (!has_key || result.key.empty()) return invalid();
  return result;
}

std::string unparse(const KeyModifiers& modifiers, std::string_view key) {
  std::string out;
  if (modifiers.function) out += "fn-";
  if (modifiers.control) out += "ctrl-";
  if (modifiers.alt) out += "alt-";
  if (modifiers.platform) out += "cmd-";
  if (modifiers.shift) out += "shift-";
  out += key;
  return out;
}

void display_key(std::string_view key, std::string& out) {
  if (key.size() == 1) {
    char c = key[0];
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return;
  }
  static constexpr std::pair<std::string_view, std::string_view> kSymbols[] = {
      {"up", "\u2191"},      {"down", "\u2193"},     {"left", "\u2190"},      {"right", "\u2192"},
      {"tab", "\u21E5"},     {"alt", "\u2325"},      {"shift", "\u21E7"},     {"escape", "\u238B"},
      {"control", "\u2303"}, {"platform", "\u2318"}, {"backspace", "\u232B"},
  };
  for (auto [name, symbol] : kSymbols) {
    if (key == name) {
      out += symbol;
      return;
    }
  }
  out += key;
}

std::string Keystroke::to_display_string() const {
  std::string out;
  if (modifiers.control) out += "^";
  if (modifiers.alt) out += "\u2325";
  if (modifiers.platform) out += "\u2318";
  if (modifiers.shift) out += "\u21E7";
  display_key(key, out);
  return out;
}

bool is_printable_key(std::string_view key) {
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
    int number = 0;
    bool digits = true;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') digits = false;
      number = number * 10 + (c - '0');
    }
    if (digits && key[1] != '0' && number >= 1 && number <= 35) return false;
  }
  static constexpr std::string_view kUnprintable[] = {
      "backspace", "delete", "left", "right", "up",   "down",    "pageup",
      "pagedown",  "insert", "home", "end",   "back", "forward", "escape",
  };
  for (std::string_view name : kUnprintable) {
    if (key == name) return false;
  }
  return true;
}

std::optional<std::string_view> shifted_symbol_for_base_key(std::string_view key) {
  return shifted_symbols::shifted(key);
}

bool Keystroke::should_match(const Keystroke& typed, const Keystroke& binding) {
  const KeyModifiers& t = typed.modifiers;
  const KeyModifiers& b = binding.modifiers;
  // The cheapest and by far most common answer first; the rules are
  // alternatives, so their order does not change the result.
  if (t == b && typed.key == binding.key) return true;

  if (typed.key_char && *typed.key_char != typed.key && binding.key == *typed.key_char && b.control == t.control &&
      b.platform == t.platform && !b.alt && !b.shift && !b.function) {
    return true;
  }

  bool same_but_shift =
      b.control == t.control && b.alt == t.alt && b.platform == t.platform && b.function == t.function;
  if (!same_but_shift) return false;
  if (t.shift) {
    if (auto symbol = shifted_symbol_for_base_key(typed.key); symbol && binding.key == *symbol) return true;
  }
  if (b.shift) {
    if (auto symbol = shifted_symbol_for_base_key(binding.key); symbol && typed.key == *symbol) return true;
  }
  return false;
}

Keystroke Keystroke::with_simulated_ime(Keystroke keystroke) {
  const KeyModifiers& m = keystroke.modifiers;
  if (keystroke.key_char || m.control || m.alt || m.platform || m.function) return keystroke;
  if (keystroke.key == "tab") {
    keystroke.key_char = "\t";
  } else if (keystroke.key == "space") {
    keystroke.key_char = " ";
  } else if (keystroke.key == "enter") {
    keystroke.key_char = "\n";
  } else if (!keystroke.key.empty() && is_printable_key(keystroke.key)) {
    keystroke.key_char = m.shift ? unicode::to_upper(keystroke.key) : keystroke.key;
  }
  return keystroke;
}

}  // namespace duve
