#include "platform/linux/xkb_keyboard.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "util/log.h"
#include "util/utf8.h"

namespace duve::linux_platform {
namespace {

// What a dead key types when followed by a space: the accent on its own.
constexpr std::pair<xkb_keysym_t, char32_t> kDeadKeyAccents[] = {
    {XKB_KEY_dead_grave, U'`'},
    {XKB_KEY_dead_acute, U'\u00B4'},
    {XKB_KEY_dead_circumflex, U'^'},
    {XKB_KEY_dead_tilde, U'~'},
    {XKB_KEY_dead_macron, U'\u00AF'},
    {XKB_KEY_dead_breve, U'\u02D8'},
    {XKB_KEY_dead_abovedot, U'\u02D9'},
    {XKB_KEY_dead_diaeresis, U'\u00A8'},
    {XKB_KEY_dead_abovering, U'\u02DA'},
    {XKB_KEY_dead_doubleacute, U'\u02DD'},
    {XKB_KEY_dead_caron, U'\u02C7'},
    {XKB_KEY_dead_cedilla, U'\u00B8'},
    {XKB_KEY_dead_ogonek, U'\u02DB'},
    {XKB_KEY_dead_iota, U'\u037A'},
    {XKB_KEY_dead_voiced_sound, U'\u309B'},
    {XKB_KEY_dead_semivoiced_sound, U'\u309C'},
    {XKB_KEY_dead_belowdot, U'\u0323'},
    {XKB_KEY_dead_hook, U'\u0309'},
    {XKB_KEY_dead_horn, U'\u031B'},
    {XKB_KEY_dead_stroke, U'/'},
    {XKB_KEY_dead_abovecomma, U'\u0313'},
    {XKB_KEY_dead_abovereversedcomma, U'\u0314'},
    {XKB_KEY_dead_doublegrave, U'\u030F'},
    {XKB_KEY_dead_belowring, U'\u0325'},
    {XKB_KEY_dead_belowmacron, U'\u0331'},
    {XKB_KEY_dead_belowcircumflex, U'\u032D'},
    {XKB_KEY_dead_belowtilde, U'\u0330'},
    {XKB_KEY_dead_belowbreve, U'\u032E'},
    {XKB_KEY_dead_belowdiaeresis, U'\u0324'},
    {XKB_KEY_dead_invertedbreve, U'\u0311'},
    {XKB_KEY_dead_belowcomma, U'\u0326'},
    {XKB_KEY_dead_currency, U'\u00A4'},
    {XKB_KEY_dead_greek, U'\u00B5'},
};

xkb_mod_mask_t mod_mask(xkb_keymap* keymap, const char* name) {
  xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
  return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
}

// The library's own diagnostics (a layout it cannot find, ...) go to the log;
// the caller gets the failure itself as an error.
void log_xkb_message(xkb_context*, xkb_log_level, const char* format, va_list args) {
  char buffer[512];
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (length <= 0) return;
  std::string_view message(buffer, std::min<size_t>(length, sizeof buffer - 1));
  while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  QZ_DEBUG("xkbcommon: {}", message);
}

bool is_ascii_letter(std::string_view text) {
  return text.size() == 1 && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
}

}  // namespace

std::string keysym_text(xkb_keysym_t keysym) {
  char32_t scalar = xkb_keysym_to_utf32(keysym);
  if (scalar == 0) {
    for (auto [dead, accent] : kDeadKeyAccents) {
      if (dead == keysym) scalar = accent;
    }
  }
  if (scalar == 0 || scalar < 0x20 || scalar == 0x7f || (scalar >= 0x80 && scalar < 0xa0)) return {};
  std::string text;
  util::utf8::append(text, scalar);
  return text;
}

util::Result<std::unique_ptr<XkbKeyboard>> XkbKeyboard::from_names(const XkbRuleNames& names) {
  std::unique_ptr<XkbKeyboard> keyboard(new XkbKeyboard());
  keyboard->names_ = names;
  // Explicit names only: the environment's XKB_DEFAULT_* must not change
  // what a given name compiles to.
  keyboard->context_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!keyboard->context_) return util::fail("failed to create a keyboard description context");
  xkb_context_set_log_fn(keyboard->context_, log_xkb_message);
  xkb_rule_names rmlvo{
      .rules = names.rules.empty() ? nullptr : names.rules.c_str(),
      .model = names.model.empty() ? nullptr : names.model.c_str(),
      .layout = names.layout.empty() ? nullptr : names.layout.c_str(),
      .variant = names.variant.empty() ? nullptr : names.variant.c_str(),
      .options = names.options.empty() ? nullptr : names.options.c_str(),
  };
  keyboard->keymap_ = xkb_keymap_new_from_names(keyboard->context_, &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keyboard->keymap_) {
    return util::fail("failed to compile the keymap for layout \"{}\" variant \"{}\"", names.layout, names.variant);
  }
  keyboard->scratch_ = xkb_state_new(keyboard->keymap_);
  if (!keyboard->scratch_) return util::fail("failed to create a keyboard state");
  keyboard->shift_ = mod_mask(keyboard->keymap_, XKB_MOD_NAME_SHIFT);
  keyboard->lock_ = mod_mask(keyboard->keymap_, XKB_MOD_NAME_CAPS);
  keyboard->num_lock_ = mod_mask(keyboard->keymap_, XKB_MOD_NAME_NUM);
  // AltGr selects the third level through Mod5 in the standard descriptions.
  keyboard->level3_ = mod_mask(keyboard->keymap_, "Mod5");
  keyboard->a_key_ = keyboard->key_by_name("AC01");

  bool has_latin = false;
  for (uint32_t i = 0; i < keyboard->layout_count(); ++i) has_latin = has_latin || keyboard->types_ascii_letter(i);
  if (!has_latin) {
    auto fallback = from_names({names.rules, names.model, "us", "", ""});
    if (fallback) keyboard->latin_fallback_ = std::move(*fallback);
  }
  return keyboard;
}

XkbKeyboard::~XkbKeyboard() {
  if (scratch_) xkb_state_unref(scratch_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (context_) xkb_context_unref(context_);
}

uint32_t XkbKeyboard::layout_count() const { return xkb_keymap_num_layouts(keymap_); }

KeyboardLayout XkbKeyboard::layout(uint32_t index) const {
  const char* name = index < layout_count() ? xkb_keymap_layout_get_name(keymap_, index) : nullptr;
  return KeyboardLayout{layout_id(names_, index), name ? name : ""};
}

xkb_keycode_t XkbKeyboard::key_by_name(const char* name) const { return xkb_keymap_key_by_name(keymap_, name); }

xkb_keysym_t XkbKeyboard::keysym(xkb_keycode_t key, uint32_t layout, LevelModifiers mods) const {
  xkb_mod_mask_t held = (mods.shift ? shift_ : 0) | (mods.altgr ? level3_ : 0);
  xkb_mod_mask_t locked = (mods.caps_lock ? lock_ : 0) | (mods.num_lock ? num_lock_ : 0);
  xkb_state_update_mask(scratch_, held, 0, locked, 0, 0, layout);
  return xkb_state_key_get_one_sym(scratch_, key);
}

std::string XkbKeyboard::text(xkb_keycode_t key, uint32_t layout, LevelModifiers mods) const {
  return keysym_text(keysym(key, layout, mods));
}

bool XkbKeyboard::types_ascii_letter(uint32_t layout) const {
  return a_key_ != XKB_KEYCODE_INVALID && is_ascii_letter(text(a_key_, layout, {}));
}

std::optional<LayoutRef> XkbKeyboard::latin_layout(uint32_t layout) const {
  if (types_ascii_letter(layout)) return LayoutRef{this, layout};
  for (uint32_t i = 0; i < layout_count(); ++i) {
    if (types_ascii_letter(i)) return LayoutRef{this, i};
  }
  if (latin_fallback_) return LayoutRef{latin_fallback_.get(), 0};
  return std::nullopt;
}

}  // namespace duve::linux_platform
