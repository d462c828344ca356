#include "platform/linux/keystroke_translation.h"

#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace duve::linux_platform {
namespace {

struct NamedKey {
  xkb_keysym_t keysym;
  std::string_view key;
  std::optional<std::string_view> key_char;
};

// Keys that type nothing (or only a control character), by the symbol they
// give with shift and Num Lock applied: shift-tab is "tab" without text, and
// the keypad's navigation keys count only while Num Lock is off.
constexpr NamedKey kNamedKeys[] = {
    {XKB_KEY_Return, "enter", "\n"},
    {XKB_KEY_KP_Enter, "enter", "\n"},
    {XKB_KEY_ISO_Enter, "enter", "\n"},
    {XKB_KEY_Tab, "tab", "\t"},
    {XKB_KEY_KP_Tab, "tab", "\t"},
    {XKB_KEY_ISO_Left_Tab, "tab", std::nullopt},
    {XKB_KEY_Escape, "escape", std::nullopt},
    {XKB_KEY_space, "space", " "},
    {XKB_KEY_KP_Space, "space", " "},
    {XKB_KEY_BackSpace, "backspace", std::nullopt},
    {XKB_KEY_Up, "up", std::nullopt},
    {XKB_KEY_KP_Up, "up", std::nullopt},
    {XKB_KEY_Down, "down", std::nullopt},
    {XKB_KEY_KP_Down, "down", std::nullopt},
    {XKB_KEY_Left, "left", std::nullopt},
    {XKB_KEY_KP_Left, "left", std::nullopt},
    {XKB_KEY_Right, "right", std::nullopt},
    {XKB_KEY_KP_Right, "right", std::nullopt},
    {XKB_KEY_Delete, "delete", std::nullopt},
    {XKB_KEY_KP_Delete, "delete", std::nullopt},
    {XKB_KEY_Home, "home", std::nullopt},
    {XKB_KEY_KP_Home, "home", std::nullopt},
    {XKB_KEY_End, "end", std::nullopt},
    {XKB_KEY_KP_End, "end", std::nullopt},
    {XKB_KEY_Prior, "pageup", std::nullopt},
    {XKB_KEY_KP_Prior, "pageup", std::nullopt},
    {XKB_KEY_Next, "pagedown", std::nullopt},
    {XKB_KEY_KP_Next, "pagedown", std::nullopt},
    {XKB_KEY_Insert, "insert", std::nullopt},
    {XKB_KEY_KP_Insert, "insert", std::nullopt},
    {XKB_KEY_XF86Back, "back", std::nullopt},
    {XKB_KEY_XF86Forward, "forward", std::nullopt},
    // Modifier keys carry the names bindings give them.
    {XKB_KEY_Shift_L, "shift", std::nullopt},
    {XKB_KEY_Shift_R, "shift", std::nullopt},
    {XKB_KEY_Control_L, "control", std::nullopt},
    {XKB_KEY_Control_R, "control", std::nullopt},
    {XKB_KEY_Alt_L, "alt", std::nullopt},
    {XKB_KEY_Alt_R, "alt", std::nullopt},
    {XKB_KEY_Meta_L, "alt", std::nullopt},
    {XKB_KEY_Meta_R, "alt", std::nullopt},
    {XKB_KEY_Super_L, "platform", std::nullopt},
    {XKB_KEY_Super_R, "platform", std::nullopt},
    {XKB_KEY_Hyper_L, "platform", std::nullopt},
    {XKB_KEY_Hyper_R, "platform", std::nullopt},
};

bool named_key(xkb_keysym_t keysym, Keystroke& out) {
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35) {
    out.key = fmt::format("f{}", keysym - XKB_KEY_F1 + 1);
    return true;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (named.keysym != keysym) continue;
    out.key = named.key;
    if (named.key_char) out.key_char = std::string(*named.key_char);
    return true;
  }
  return false;
}

// A key without text or name of its own is named after its symbol: "menu",
// "print", "caps_lock".
std::string symbol_name(xkb_keysym_t keysym) {
  if (keysym == XKB_KEY_NoSymbol) return {};
  char buffer[64];
  int length = xkb_keysym_get_name(keysym, buffer, sizeof buffer);
  if (length <= 0) return {};
  std::string name(buffer, std::min<size_t>(length, sizeof buffer - 1));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

bool is_ascii_lowercase(std::string_view text) {
  for (char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

std::string ascii_uppercase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

KeyboardState KeyboardState::from_x11(uint16_t state) {
  return KeyboardState{
      .shift = (state & 0x01) != 0,
      .control = (state & 0x04) != 0,
      .alt = (state & 0x08) != 0,
      .super = (state & 0x40) != 0,
      .altgr = (state & 0x80) != 0,
      .caps_lock = (state & 0x02) != 0,
      .num_lock = (state & 0x10) != 0,
      .layout = static_cast<uint32_t>((state >> 13) & 0x3),
  };
}

Keystroke translate_keystroke(const XkbKeyboard& keyboard, xkb_keycode_t key, const KeyboardState& state) {
  Keystroke keystroke;
  keystroke.modifiers = KeyModifiers{
      .control = state.control,
      .alt = state.alt,
      .shift = state.shift,
      .platform = state.super,
      .function = false,
  };
  const uint32_t layout = state.layout;
  const bool num = state.num_lock;

  xkb_keysym_t lookup = keyboard.keysym(key, layout, {.shift = state.shift, .num_lock = num});
  if (named_key(lookup, keystroke)) return keystroke;
  if (keysym_text(lookup).empty()) {
    keystroke.key = symbol_name(lookup);
    return keystroke;
  }

  const std::string own_plain = keyboard.text(key, layout, {.num_lock = num});
  const std::string own_shifted = keyboard.text(key, layout, {.shift = true, .num_lock = num});
  std::string plain = own_plain;
  std::string shifted = own_shifted;

  // Shortcuts on a non-Latin layout read the Latin layout's characters, as
  // do all keys while the platform modifier is held.
  std::optional<LayoutRef> latin = keyboard.latin_layout(layout);
  bool latin_elsewhere = latin && (latin->keyboard != &keyboard || latin->layout != layout);
  if (latin && (state.super || latin_elsewhere)) {
    std::string with_command = latin->keyboard->text(key, latin->layout, {.num_lock = num});
    std::string with_both = latin->keyboard->text(key, latin->layout, {.shift = true, .num_lock = num});
    // A key the Latin layout lacks keeps the layout's own characters.
    if (!with_command.empty()) {
      if (with_both != with_command) {
        shifted = with_both;
      } else if (std::string upper = ascii_uppercase(with_command); upper != with_command) {
        shifted = std::move(upper);
      }
      plain = std::move(with_command);
    }
  }

  if (!state.control && !state.super && !state.alt) {
    std::string typed = keyboard.text(
        key, layout, {.shift = state.shift, .altgr = state.altgr, .caps_lock = state.caps_lock, .num_lock = num});
    if (!typed.empty()) keystroke.key_char = std::move(typed);
  }

  if (state.altgr) {
    std::string third = keyboard.text(key, layout, {.shift = state.shift, .altgr = true, .num_lock = num});
    if (!third.empty() && third != (state.shift ? own_shifted : own_plain)) {
      keystroke.key = std::move(third);
      keystroke.modifiers.shift = false;
      return keystroke;
    }
  }

  if (state.shift && is_ascii_lowercase(plain)) {
    keystroke.key = std::move(plain);
  } else if (state.shift) {
    keystroke.key = std::move(shifted);
    keystroke.modifiers.shift = false;
  } else {
    keystroke.key = std::move(plain);
  }
  return keystroke;
}

bool is_modifier_key(const XkbKeyboard& keyboard, xkb_keycode_t key, uint32_t layout) {
  xkb_keysym_t keysym = keyboard.keysym(key, layout, {});
  return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
         (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock) || keysym == XKB_KEY_Mode_switch ||
         keysym == XKB_KEY_Num_Lock;
}

}  // namespace duve::linux_platform
