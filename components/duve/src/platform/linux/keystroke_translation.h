#pragma once
// Turns a key press into the framework's `Keystroke`: the key's name or the
// character it stands for (`key`), the text it types (`key_char`), and the
// modifiers.
//
// Keys that type nothing get names ("enter", "tab", "f5", "pageup"); other
// keys are named after the character they give on the current layout,
// where shift is folded into the character when it changes more than the
// letter case (shift-1 is "!" on a US layout, shift-a stays "a" with shift).
// On layouts whose letters are not Latin, keys are named after the Latin
// layout's characters so that bindings written for it still work; the text
// they type is the layout's own. Super is the platform modifier. Alt is a
// modifier of bindings and types nothing; AltGr picks the layout's third
// level and is part of the character, like shift. A dead key gives its
// accent alone.
//
//   KeyboardState state{.shift = true};
//   Keystroke k = translate_keystroke(*keyboard, 10, state);   // "!" on us
//
// Main thread (it uses the keyboard's scratch state).

#include <cstdint>

#include "duve/platform/keystroke.h"
#include "platform/linux/xkb_keyboard.h"

namespace duve::linux_platform {

// The modifiers and layout in force when a key is pressed.
struct KeyboardState {
  bool shift = false;
  bool control = false;
  // Alt (Mod1).
  bool alt = false;
  // Super (Mod4): the platform modifier.
  bool super = false;
  // AltGr (the third level, Mod5).
  bool altgr = false;
  bool caps_lock = false;
  bool num_lock = false;
  // The active layout of the keymap.
  uint32_t layout = 0;

  // From the state field of an X key event, with the standard modifier
  // mapping (Mod1 Alt, Mod2 Num Lock, Mod4 Super, Mod5 AltGr) and the layout
  // in bits 13 and 14.
  static KeyboardState from_x11(uint16_t state);
};

Keystroke translate_keystroke(const XkbKeyboard& keyboard, xkb_keycode_t key, const KeyboardState& state);

// Whether the key is a modifier key (shift, control, alt, super, AltGr and
// the lock keys), which changes modifiers rather than typing.
bool is_modifier_key(const XkbKeyboard& keyboard, xkb_keycode_t key, uint32_t layout);

}  // namespace duve::linux_platform
