#pragma once
// The keystroke form key bindings store, and the keyboard mapper that turns a
// parsed keystroke into it.
//
// A layout-aware mapper may replace a binding's key by its equivalent on the
// current keyboard layout when asked to; every binding of this program is
// loaded without that request, so bindings keep their keystrokes as parsed.
// `DummyKeyboardMapper` maps nothing. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "duve/platform/keystroke.h"

namespace duve {

struct KeybindingKeystroke {
  Keystroke keystroke;

  const KeyModifiers& modifiers() const { return keystroke.modifiers; }
  const std::string& key() const { return keystroke.key; }

  bool operator==(const KeybindingKeystroke&) const = default;
};

// Character → the character the current layout produces in its place.
using KeyEquivalents = std::unordered_map<char32_t, char32_t>;

class PlatformKeyboardMapper {
 public:
  virtual ~PlatformKeyboardMapper() = default;
  // Must not change modifiers or `key_char`, and must return the keystroke
  // unchanged when `use_key_equivalents` is false.
  virtual KeybindingKeystroke map_key_equivalent(Keystroke keystroke, bool use_key_equivalents) const = 0;
  // The current layout's equivalents table, when it has one.
  virtual const KeyEquivalents* get_key_equivalents() const = 0;
};

class DummyKeyboardMapper final : public PlatformKeyboardMapper {
 public:
  KeybindingKeystroke map_key_equivalent(Keystroke keystroke, bool) const override { return {std::move(keystroke)}; }
  const KeyEquivalents* get_key_equivalents() const override { return nullptr; }
};

}  // namespace duve

template <>
struct fmt::formatter<duve::KeybindingKeystroke> : fmt::formatter<duve::Keystroke> {
  auto format(const duve::KeybindingKeystroke& k, fmt::format_context& ctx) const {
    return fmt::formatter<duve::Keystroke>::format(k.keystroke, ctx);
  }
};
