#include "platform/linux/sdl_input.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "platform/linux/display_scale.h"

namespace duve::linux_platform {
namespace {

// SDL scancodes (USB usage ids) and the evdev codes of the same keys.
constexpr std::pair<SDL_Scancode, uint16_t> kScancodes[] = {
    {SDL_SCANCODE_A, KEY_A},
    {SDL_SCANCODE_B, KEY_B},
    {SDL_SCANCODE_C, KEY_C},
    {SDL_SCANCODE_D, KEY_D},
    {SDL_SCANCODE_E, KEY_E},
    {SDL_SCANCODE_F, KEY_F},
    {SDL_SCANCODE_G, KEY_G},
    {SDL_SCANCODE_H, KEY_H},
    {SDL_SCANCODE_I, KEY_I},
    {SDL_SCANCODE_J, KEY_J},
    {SDL_SCANCODE_K, KEY_K},
    {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_M, KEY_M},
    {SDL_SCANCODE_N, KEY_N},
    {SDL_SCANCODE_O, KEY_O},
    {SDL_SCANCODE_P, KEY_P},
    {SDL_SCANCODE_Q, KEY_Q},
    {SDL_SCANCODE_R, KEY_R},
    {SDL_SCANCODE_S, KEY_S},
    {SDL_SCANCODE_T, KEY_T},
    {SDL_SCANCODE_U, KEY_U},
    {SDL_SCANCODE_V, KEY_V},
    {SDL_SCANCODE_W, KEY_W},
    {SDL_SCANCODE_X, KEY_X},
    {SDL_SCANCODE_Y, KEY_Y},
    {SDL_SCANCODE_Z, KEY_Z},
    {SDL_SCANCODE_1, KEY_1},
    {SDL_SCANCODE_2, KEY_2},
    {SDL_SCANCODE_3, KEY_3},
    {SDL_SCANCODE_4, KEY_4},
    {SDL_SCANCODE_5, KEY_5},
    {SDL_SCANCODE_6, KEY_6},
    {SDL_SCANCODE_7, KEY_7},
    {SDL_SCANCODE_8, KEY_8},
    {SDL_SCANCODE_9, KEY_9},
    {SDL_SCANCODE_0, KEY_0},
    {SDL_SCANCODE_RETURN, KEY_ENTER},
    {SDL_SCANCODE_ESCAPE, KEY_ESC},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_SPACE, KEY_SPACE},
    {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_EQUALS, KEY_EQUAL},
    {SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACE},
    {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACE},
    {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, KEY_BACKSLASH},
    {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, KEY_GRAVE},
    {SDL_SCANCODE_COMMA, KEY_COMMA},
    {SDL_SCANCODE_PERIOD, KEY_DOT},
    {SDL_SCANCODE_SLASH, KEY_SLASH},
    {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
    {SDL_SCANCODE_F1, KEY_F1},
    {SDL_SCANCODE_F2, KEY_F2},
    {SDL_SCANCODE_F3, KEY_F3},
    {SDL_SCANCODE_F4, KEY_F4},
    {SDL_SCANCODE_F5, KEY_F5},
    {SDL_SCANCODE_F6, KEY_F6},
    {SDL_SCANCODE_F7, KEY_F7},
    {SDL_SCANCODE_F8, KEY_F8},
    {SDL_SCANCODE_F9, KEY_F9},
    {SDL_SCANCODE_F10, KEY_F10},
    {SDL_SCANCODE_F11, KEY_F11},
    {SDL_SCANCODE_F12, KEY_F12},
    {SDL_SCANCODE_PRINTSCREEN, KEY_SYSRQ},
    {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
    {SDL_SCANCODE_PAUSE, KEY_PAUSE},
    {SDL_SCANCODE_INSERT, KEY_INSERT},
    {SDL_SCANCODE_HOME, KEY_HOME},
    {SDL_SCANCODE_PAGEUP, KEY_PAGEUP},
    {SDL_SCANCODE_DELETE, KEY_DELETE},
    {SDL_SCANCODE_END, KEY_END},
    {SDL_SCANCODE_PAGEDOWN, KEY_PAGEDOWN},
    {SDL_SCANCODE_RIGHT, KEY_RIGHT},
    {SDL_SCANCODE_LEFT, KEY_LEFT},
    {SDL_SCANCODE_DOWN, KEY_DOWN},
    {SDL_SCANCODE_UP, KEY_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, KEY_KPSLASH},
    {SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK},
    {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS},
    {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS},
    {SDL_SCANCODE_KP_ENTER, KEY_KPENTER},
    {SDL_SCANCODE_KP_1, KEY_KP1},
    {SDL_SCANCODE_KP_2, KEY_KP2},
    {SDL_SCANCODE_KP_3, KEY_KP3},
    {SDL_SCANCODE_KP_4, KEY_KP4},
    {SDL_SCANCODE_KP_5, KEY_KP5},
    {SDL_SCANCODE_KP_6, KEY_KP6},
    {SDL_SCANCODE_KP_7, KEY_KP7},
    {SDL_SCANCODE_KP_8, KEY_KP8},
    {SDL_SCANCODE_KP_9, KEY_KP9},
    {SDL_SCANCODE_KP_0, KEY_KP0},
    {SDL_SCANCODE_KP_PERIOD, KEY_KPDOT},
    {SDL_SCANCODE_NONUSBACKSLASH, KEY_102ND},
    {SDL_SCANCODE_APPLICATION, KEY_COMPOSE},
    {SDL_SCANCODE_KP_EQUALS, KEY_KPEQUAL},
    {SDL_SCANCODE_F13, KEY_F13},
    {SDL_SCANCODE_F14, KEY_F14},
    {SDL_SCANCODE_F15, KEY_F15},
    {SDL_SCANCODE_F16, KEY_F16},
    {SDL_SCANCODE_F17, KEY_F17},
    {SDL_SCANCODE_F18, KEY_F18},
    {SDL_SCANCODE_F19, KEY_F19},
    {SDL_SCANCODE_F20, KEY_F20},
    {SDL_SCANCODE_HELP, KEY_HELP},
    {SDL_SCANCODE_MENU, KEY_MENU},
    {SDL_SCANCODE_KP_COMMA, KEY_KPCOMMA},
    {SDL_SCANCODE_INTERNATIONAL1, KEY_RO},
    {SDL_SCANCODE_INTERNATIONAL3, KEY_YEN},
    {SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},
    {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT},
    {SDL_SCANCODE_LALT, KEY_LEFTALT},
    {SDL_SCANCODE_LGUI, KEY_LEFTMETA},
    {SDL_SCANCODE_RCTRL, KEY_RIGHTCTRL},
    {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
    {SDL_SCANCODE_RALT, KEY_RIGHTALT},
    {SDL_SCANCODE_RGUI, KEY_RIGHTMETA},
    {SDL_SCANCODE_MODE, KEY_RIGHTALT},
};

constexpr auto kKeycodes = [] {
  std::array<uint16_t, SDL_NUM_SCANCODES> table{};
  for (auto [scancode, code] : kScancodes) {
    if (table[scancode] == 0) table[scancode] = code;
  }
  return table;
}();

bool is_modifier_scancode(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) || scancode == SDL_SCANCODE_MODE ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR;
}

// Names keys the way bindings write them when no keymap is at hand.
std::string sdl_key_name(SDL_Keycode key) {
  std::string name = SDL_GetKeyName(key);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name == "return") return "enter";
  if (name == "page up") return "pageup";
  if (name == "page down") return "pagedown";
  return name;
}

// A position in SDL window coordinates, in logical pixels.
Point<Pixels> logical_point(int x, int y) {
  float scale = content_scale();
  return {px(static_cast<float>(x) / scale), px(static_cast<float>(y) / scale)};
}

}  // namespace

std::optional<xkb_keycode_t> x11_keycode(SDL_Scancode scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES || kKeycodes[scancode] == 0) return std::nullopt;
  return static_cast<xkb_keycode_t>(kKeycodes[scancode] + 8);
}

KeyModifiers modifiers_from_sdl(uint16_t mod) {
  return KeyModifiers{
      .control = (mod & KMOD_CTRL) != 0,
      .alt = (mod & KMOD_ALT) != 0,
      .shift = (mod & KMOD_SHIFT) != 0,
      .platform = (mod & KMOD_GUI) != 0,
      .function = false,
  };
}

KeyboardState keyboard_state_from_sdl(uint16_t mod, uint32_t layout) {
  return KeyboardState{
      .shift = (mod & KMOD_SHIFT) != 0,
      .control = (mod & KMOD_CTRL) != 0,
      .alt = (mod & KMOD_ALT) != 0,
      .super = (mod & KMOD_GUI) != 0,
      .altgr = (mod & KMOD_MODE) != 0,
      .caps_lock = (mod & KMOD_CAPS) != 0,
      .num_lock = (mod & KMOD_NUM) != 0,
      .layout = layout,
  };
}

std::optional<MouseButton> mouse_button_from_sdl(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    case SDL_BUTTON_X1:
      return MouseButton::Back;
    case SDL_BUTTON_X2:
      return MouseButton::Forward;
    default:
      return std::nullopt;
  }
}

std::optional<MouseButton> pressed_button_from_sdl(uint32_t state) {
  for (uint8_t button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2}) {
    if (state & SDL_BUTTON(button)) return mouse_button_from_sdl(button);
  }
  return std::nullopt;
}

Keystroke SdlInputTranslator::keystroke(const SDL_KeyboardEvent& key) const {
  if (keyboard_) {
    if (auto code = x11_keycode(key.keysym.scancode)) {
      return translate_keystroke(*keyboard_, *code, keyboard_state_from_sdl(key.keysym.mod, layout_));
    }
  }
  Keystroke keystroke;
  keystroke.modifiers = modifiers_from_sdl(key.keysym.mod);
  keystroke.key = sdl_key_name(key.keysym.sym);
  if (key.keysym.sym >= 0x20 && key.keysym.sym < 0x7f && !keystroke.modifiers.control &&
      !keystroke.modifiers.platform && !keystroke.modifiers.alt) {
    char c = static_cast<char>(key.keysym.sym);
    if (keystroke.modifiers.shift) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    keystroke.key_char = std::string(1, c);
  }
  return keystroke;
}

std::optional<PlatformInput> SdlInputTranslator::translate(const SDL_Event& event) {
  const auto mods = [] { return modifiers_from_sdl(static_cast<uint16_t>(SDL_GetModState())); };
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      if (event.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      mouse_position_ = logical_point(event.motion.x, event.motion.y);
      return MouseMoveEvent{mouse_position_, pressed_button_from_sdl(event.motion.state), mods()};
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      auto button = mouse_button_from_sdl(event.button.button);
      if (!button || event.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      mouse_position_ = logical_point(event.button.x, event.button.y);
      size_t clicks = std::max<size_t>(1, event.button.clicks);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        return MouseDownEvent{*button, mouse_position_, mods(), clicks, false};
      }
      return MouseUpEvent{*button, mouse_position_, mods(), clicks};
    }
    case SDL_MOUSEWHEEL: {
      // SDL's y grows away from the user (content moves down); x grows to
      // the right, which moves content left.
      float x = event.wheel.preciseX;
      float y = event.wheel.preciseY;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        x = -x;
        y = -y;
      }
      return ScrollWheelEvent{mouse_position_, ScrollDelta::in_lines({-x, y}), mods(), TouchPhase::Moved};
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_KeyboardEvent& key = event.key;
      if (is_modifier_scancode(key.keysym.scancode)) {
        return ModifiersChangedEvent{modifiers_from_sdl(key.keysym.mod), (key.keysym.mod & KMOD_CAPS) != 0};
      }
      if (event.type == SDL_KEYDOWN) return KeyDownEvent{keystroke(key), key.repeat != 0, false};
      return KeyUpEvent{keystroke(key)};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace duve::linux_platform
