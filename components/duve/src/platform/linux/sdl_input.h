#pragma once
// Turns SDL's mouse, wheel and key events into the framework's
// `PlatformInput`. Keys go through the xkb keyboard (keystroke_translation.h)
// so that they are named after the user's layout: SDL's scancode is mapped
// back to the X key code the keymap is indexed by.
//
//   SdlInputTranslator translator(keyboard);   // keyboard may be null
//   if (auto input = translator.translate(event)) window.dispatch(*input);
//
// Main thread.

#include <SDL2/SDL.h>
#include <xkbcommon/xkbcommon.h>

#include <optional>

#include "duve/platform/input.h"
#include "platform/linux/keystroke_translation.h"
#include "platform/linux/xkb_keyboard.h"

namespace duve::linux_platform {

// The X key code (evdev code + 8) of an SDL scancode; none for scancodes
// without one.
std::optional<xkb_keycode_t> x11_keycode(SDL_Scancode scancode);

KeyModifiers modifiers_from_sdl(uint16_t mod);
KeyboardState keyboard_state_from_sdl(uint16_t mod, uint32_t layout);
std::optional<MouseButton> mouse_button_from_sdl(uint8_t button);
// The button held during a move, from SDL's button mask (left first).
std::optional<MouseButton> pressed_button_from_sdl(uint32_t state);

class SdlInputTranslator {
 public:
  // Without a keyboard, keys are named after SDL's own key names.
  explicit SdlInputTranslator(const XkbKeyboard* keyboard = nullptr) : keyboard_(keyboard) {}
  void set_keyboard(const XkbKeyboard* keyboard) { keyboard_ = keyboard; }
  // The layout of the keymap that keys are read in.
  void set_layout(uint32_t layout) { layout_ = layout; }

  // Mouse buttons, moves and wheel, and key downs and ups; none for every
  // other event. A modifier key gives a modifiers change.
  std::optional<PlatformInput> translate(const SDL_Event& event);

  // The last mouse position seen (window coordinates).
  Point<Pixels> mouse_position() const { return mouse_position_; }

 private:
  Keystroke keystroke(const SDL_KeyboardEvent& key) const;

  const XkbKeyboard* keyboard_;
  uint32_t layout_ = 0;
  Point<Pixels> mouse_position_;
};

}  // namespace duve::linux_platform
