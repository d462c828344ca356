#include "platform/linux/sdl_input.h"

#include <gtest/gtest.h>

namespace duve::linux_platform {
namespace {

std::unique_ptr<XkbKeyboard> keyboard(const char* layout) {
  auto k = XkbKeyboard::from_names({"evdev", "pc105", layout, "", ""});
  return k ? std::move(*k) : nullptr;
}

SDL_Event key_event(uint32_t type, SDL_Scancode scancode, uint16_t mod, bool repeat = false, SDL_Keycode sym = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  event.key.repeat = repeat;
  return event;
}

TEST(SdlInputTest, ScancodesMapToXKeyCodes) {
  EXPECT_EQ(x11_keycode(SDL_SCANCODE_A), 38u);
  EXPECT_EQ(x11_keycode(SDL_SCANCODE_1), 10u);
  EXPECT_EQ(x11_keycode(SDL_SCANCODE_RETURN), 36u);
  EXPECT_EQ(x11_keycode(SDL_SCANCODE_LEFT), 113u);
  EXPECT_EQ(x11_keycode(SDL_SCANCODE_UNKNOWN), std::nullopt);
}

TEST(SdlInputTest, KeysAreNamedAfterTheLayout) {
  auto us = keyboard("us");
  auto de = keyboard("de");
  if (!us || !de) GTEST_SKIP() << "keyboard descriptions are not installed";
  struct Case {
    const XkbKeyboard* keyboard;
    SDL_Scancode scancode;
    uint16_t mod;
    const char* key;
    std::optional<std::string> key_char;
    KeyModifiers modifiers;
  };
  const Case cases[] = {
      {us.get(), SDL_SCANCODE_A, KMOD_NONE, "a", "a", {}},
      {us.get(), SDL_SCANCODE_A, KMOD_LSHIFT, "a", "A", {.shift = true}},
      {us.get(), SDL_SCANCODE_1, KMOD_LSHIFT, "!", "!", {}},
      {us.get(), SDL_SCANCODE_S, KMOD_LCTRL, "s", std::nullopt, {.control = true}},
      {us.get(), SDL_SCANCODE_K, KMOD_LGUI, "k", std::nullopt, {.platform = true}},
      {us.get(), SDL_SCANCODE_RETURN, KMOD_NONE, "enter", "\n", {}},
      {de.get(), SDL_SCANCODE_Y, KMOD_NONE, "z", "z", {}},
      {de.get(), SDL_SCANCODE_Q, KMOD_MODE, "@", "@", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SdlInputTranslator translator(c.keyboard);
    auto input = translator.translate(key_event(SDL_KEYDOWN, c.scancode, c.mod));
    ASSERT_TRUE(input);
    auto* down = std::get_if<KeyDownEvent>(&*input);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->keystroke.key, c.key);
    EXPECT_EQ(down->keystroke.key_char, c.key_char);
    EXPECT_EQ(down->keystroke.modifiers, c.modifiers);
  }
}

TEST(SdlInputTest, RepeatsModifierKeysAndKeyUps) {
  SdlInputTranslator translator(nullptr);
  auto held = translator.translate(key_event(SDL_KEYDOWN, SDL_SCANCODE_B, KMOD_NONE, true, SDLK_b));
  ASSERT_TRUE(held);
  EXPECT_TRUE(std::get<KeyDownEvent>(*held).is_held);
  EXPECT_EQ(std::get<KeyDownEvent>(*held).keystroke.key, "b");

  auto shift = translator.translate(key_event(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT | KMOD_CAPS));
  ASSERT_TRUE(shift);
  auto& changed = std::get<ModifiersChangedEvent>(*shift);
  EXPECT_TRUE(changed.modifiers.shift);
  EXPECT_TRUE(changed.capslock);

  auto up = translator.translate(key_event(SDL_KEYUP, SDL_SCANCODE_ESCAPE, KMOD_NONE, false, SDLK_ESCAPE));
  ASSERT_TRUE(up);
  EXPECT_EQ(std::get<KeyUpEvent>(*up).keystroke.key, "escape");
}

TEST(SdlInputTest, MouseMovesCarryTheHeldButtonAndWheelUsesLines) {
  SdlInputTranslator translator(nullptr);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 40;
  motion.motion.y = 50;
  motion.motion.state = SDL_BUTTON_LMASK;
  auto moved = translator.translate(motion);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(std::get<MouseMoveEvent>(*moved).dragging());
  EXPECT_EQ(translator.mouse_position(), (Point<Pixels>{px(40), px(50)}));

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 2.0f;
  wheel.wheel.preciseX = 1.0f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  auto scrolled = translator.translate(wheel);
  ASSERT_TRUE(scrolled);
  auto& scroll = std::get<ScrollWheelEvent>(*scrolled);
  EXPECT_EQ(scroll.position, (Point<Pixels>{px(40), px(50)}));
  EXPECT_EQ(scroll.delta.kind, ScrollDelta::Kind::Lines);
  EXPECT_EQ(scroll.delta.lines.y, 2.0f);
  EXPECT_EQ(scroll.delta.lines.x, -1.0f);

  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_EQ(std::get<ScrollWheelEvent>(*translator.translate(wheel)).delta.lines.y, -2.0f);

  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONUP;
  button.button.button = 9;  // no such button
  EXPECT_FALSE(translator.translate(button));
}

}  // namespace
}  // namespace duve::linux_platform
