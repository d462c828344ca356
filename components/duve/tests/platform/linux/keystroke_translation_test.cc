#include "platform/linux/keystroke_translation.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/xkb_rule_names.h"
#include "xvfb.h"

namespace duve::linux_platform {
namespace {

// Keymaps compiled once per layout list and kept for the whole test binary.
const XkbKeyboard& keyboard(const std::string& layouts, const std::string& variants = "") {
  static std::map<std::string, std::unique_ptr<XkbKeyboard>> cache;
  std::string cache_key = layouts + "/" + variants;
  auto& slot = cache[cache_key];
  if (!slot) {
    auto compiled = XkbKeyboard::from_names({"evdev", "pc105", layouts, variants, ""});
    if (!compiled) ADD_FAILURE() << compiled.error().to_string();
    slot = std::move(*compiled);
  }
  return *slot;
}

struct Case {
  const char* layout;
  const char* key_name;  // keymap position: "AC01" is A on a US keyboard
  KeyboardState state;
  const char* key;
  std::optional<std::string> key_char;
  KeyModifiers modifiers;
};

KeyboardState shift{.shift = true};
KeyboardState ctrl{.control = true};
KeyboardState alt{.alt = true};
KeyboardState super{.super = true};
KeyboardState altgr{.altgr = true};
KeyboardState caps{.caps_lock = true};
KeyboardState num{.num_lock = true};
KeyModifiers none{};
KeyModifiers m_shift{.shift = true};
KeyModifiers m_ctrl{.control = true};
KeyModifiers m_alt{.alt = true};
KeyModifiers m_platform{.platform = true};

const Case kCases[] = {
    // US: letters keep shift, symbols absorb it.
    {"us", "AC01", {}, "a", "a", none},
    {"us", "AC01", shift, "a", "A", m_shift},
    {"us", "AE01", shift, "!", "!", none},
    {"us", "AD11", shift, "{", "{", none},
    {"us", "AC01", ctrl, "a", std::nullopt, m_ctrl},
    {"us", "AC01", {.shift = true, .control = true}, "a", std::nullopt, {.control = true, .shift = true}},
    {"us", "AE01", {.shift = true, .control = true}, "!", std::nullopt, m_ctrl},
    {"us", "AC01", alt, "a", std::nullopt, m_alt},
    {"us", "AC01", super, "a", std::nullopt, m_platform},
    {"us", "AC01", {.shift = true, .super = true}, "a", std::nullopt, {.shift = true, .platform = true}},
    {"us", "AC01", caps, "a", "A", none},
    // Named keys.
    {"us", "RTRN", {}, "enter", "\n", none},
    {"us", "KPEN", {}, "enter", "\n", none},
    {"us", "TAB", {}, "tab", "\t", none},
    {"us", "TAB", shift, "tab", std::nullopt, m_shift},
    {"us", "ESC", {}, "escape", std::nullopt, none},
    {"us", "SPCE", {}, "space", " ", none},
    {"us", "SPCE", ctrl, "space", " ", m_ctrl},
    {"us", "BKSP", {}, "backspace", std::nullopt, none},
    {"us", "DELE", {}, "delete", std::nullopt, none},
    {"us", "PGUP", shift, "pageup", std::nullopt, m_shift},
    {"us", "UP", ctrl, "up", std::nullopt, m_ctrl},
    {"us", "FK05", {}, "f5", std::nullopt, none},
    {"us", "FK12", alt, "f12", std::nullopt, m_alt},
    {"us", "KP7", {}, "home", std::nullopt, none},
    {"us", "KP7", num, "7", "7", none},
    {"us", "LFSH", {}, "shift", std::nullopt, none},
    {"us", "LWIN", {}, "platform", std::nullopt, none},
    {"us", "CAPS", {}, "caps_lock", std::nullopt, none},
    // German: QWERTZ, umlauts, AltGr characters and dead keys.
    {"de", "AD06", {}, "z", "z", none},
    {"de", "AD06", ctrl, "z", std::nullopt, m_ctrl},
    {"de", "AE02", shift, "\"", "\"", none},
    {"de", "AE03", shift, "\u00A7", "\u00A7", none},
    {"de", "AC10", {}, "\u00F6", "\u00F6", none},
    {"de", "AC10", shift, "\u00D6", "\u00D6", none},
    {"de", "AC10", caps, "\u00F6", "\u00D6", none},
    {"de", "AC10", alt, "\u00F6", std::nullopt, m_alt},
    {"de", "AD01", altgr, "@", "@", none},
    {"de", "AE07", altgr, "{", "{", none},
    {"de", "AD01", {.control = true, .altgr = true}, "@", std::nullopt, m_ctrl},
    {"de", "TLDE", {}, "^", "^", none},
    {"de", "AE12", {}, "\u00B4", "\u00B4", none},
    {"de", "AE12", shift, "`", "`", none},
    {"de", "AE01", super, "1", std::nullopt, m_platform},
    {"de", "AE01", {.shift = true, .super = true}, "!", std::nullopt, m_platform},
    // Russian: keys are named after the Latin layout, text is Cyrillic.
    {"ru", "AC01", {}, "a", "\u0444", none},
    {"ru", "AC01", shift, "a", "\u0424", m_shift},
    {"ru", "AC01", ctrl, "a", std::nullopt, m_ctrl},
    {"ru", "AC01", super, "a", std::nullopt, m_platform},
    {"ru", "AD11", {}, "[", "\u0445", none},
    {"ru", "AE03", shift, "#", "\u2116", none},
    {"ru", "TLDE", {}, "`", "\u0451", none},
    {"ru", "AB10", {}, "/", ".", none},
    {"ru", "RTRN", {}, "enter", "\n", none},
};

TEST(KeystrokeTranslation, TranslatesKeysAcrossLayouts) {
  for (const Case& c : kCases) {
    const XkbKeyboard& kb = keyboard(c.layout);
    xkb_keycode_t code = kb.key_by_name(c.key_name);
    ASSERT_NE(code, XKB_KEYCODE_INVALID) << c.key_name;
    Keystroke k = translate_keystroke(kb, code, c.state);
    SCOPED_TRACE(std::string(c.layout) + " " + c.key_name);
    EXPECT_EQ(k.key, c.key);
    EXPECT_EQ(k.key_char, c.key_char);
    EXPECT_EQ(k.modifiers, c.modifiers);
  }
}

TEST(KeystrokeTranslation, SecondLayoutUsesTheLatinLayoutOfTheKeymapForShortcuts) {
  const XkbKeyboard& kb = keyboard("de,ru");
  xkb_keycode_t y_key = kb.key_by_name("AD06");  // "z" on German, "н" on Russian
  Keystroke typed = translate_keystroke(kb, y_key, {.layout = 1});
  EXPECT_EQ(typed.key, "z");
  EXPECT_EQ(typed.key_char, "\u043D");
  Keystroke german = translate_keystroke(kb, y_key, {.layout = 0});
  EXPECT_EQ(german.key, "z");
  EXPECT_EQ(german.key_char, "z");
}

TEST(KeystrokeTranslation, ReadsX11EventState) {
  KeyboardState state = KeyboardState::from_x11(0x01 | 0x04 | 0x10 | 0x40 | (1 << 13));
  EXPECT_TRUE(state.shift);
  EXPECT_TRUE(state.control);
  EXPECT_FALSE(state.alt);
  EXPECT_TRUE(state.num_lock);
  EXPECT_TRUE(state.super);
  EXPECT_FALSE(state.altgr);
  EXPECT_FALSE(state.caps_lock);
  EXPECT_EQ(state.layout, 1u);
  EXPECT_TRUE(KeyboardState::from_x11(0x80).altgr);
  EXPECT_TRUE(KeyboardState::from_x11(0x08).alt);
}

TEST(KeystrokeTranslation, ModifierKeys) {
  const XkbKeyboard& kb = keyboard("us");
  EXPECT_TRUE(is_modifier_key(kb, kb.key_by_name("LFSH"), 0));
  EXPECT_TRUE(is_modifier_key(kb, kb.key_by_name("CAPS"), 0));
  EXPECT_TRUE(is_modifier_key(kb, kb.key_by_name("LWIN"), 0));
  EXPECT_FALSE(is_modifier_key(kb, kb.key_by_name("AC01"), 0));
  EXPECT_FALSE(is_modifier_key(kb, kb.key_by_name("RTRN"), 0));
}

TEST(XkbKeyboard, LayoutIdentity) {
  const XkbKeyboard& kb = keyboard("us,ru", ",phonetic");
  ASSERT_EQ(kb.layout_count(), 2u);
  EXPECT_EQ(kb.layout(0).id, "us");
  EXPECT_EQ(kb.layout(0).name, "English (US)");
  EXPECT_EQ(kb.layout(1).id, "ru(phonetic)");
  EXPECT_EQ(kb.layout(1).name, "Russian (phonetic)");
}

TEST(XkbKeyboard, UnknownLayoutFailsToCompile) {
  auto compiled = XkbKeyboard::from_names({"evdev", "pc105", "no-such-layout", "", ""});
  ASSERT_FALSE(compiled.has_value());
  EXPECT_NE(compiled.error().to_string().find("no-such-layout"), std::string::npos);
}

TEST(XkbRuleNames, ParsesTheRootWindowProperty) {
  using namespace std::string_view_literals;
  XkbRuleNames names = parse_xkb_rules_names("evdev\0pc105\0us,ru\0,phonetic\0grp:alt_shift_toggle\0"sv);
  EXPECT_EQ(names, (XkbRuleNames{"evdev", "pc105", "us,ru", ",phonetic", "grp:alt_shift_toggle"}));
  EXPECT_EQ(layout_id(names, 0), "us");
  EXPECT_EQ(layout_id(names, 1), "ru(phonetic)");
  EXPECT_EQ(layout_id(names, 2), "");
  EXPECT_EQ(parse_xkb_rules_names("evdev\0pc105"sv), (XkbRuleNames{"evdev", "pc105", "", "", ""}));
}

TEST(XkbRuleNames, ReadsTheNamesOfTheServersKeymap) {
  auto xvfb = testing::Xvfb::start();
  if (!xvfb) GTEST_SKIP() << xvfb.error();
  auto names = read_server_rule_names(xvfb->display());
  ASSERT_TRUE(names.has_value()) << names.error().to_string();
  EXPECT_FALSE(names->rules.empty());
  EXPECT_FALSE(names->layout.empty());
  // What the server names compiles here too.
  auto keyboard = XkbKeyboard::from_names(*names);
  ASSERT_TRUE(keyboard.has_value()) << keyboard.error().to_string();
  EXPECT_EQ((*keyboard)->layout(0).id, layout_id(*names, 0));
}

}  // namespace
}  // namespace duve::linux_platform
