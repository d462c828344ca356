#pragma once
// A compiled keyboard description (an xkbcommon keymap) and what keystroke
// translation asks of it: the keysym and text a physical key gives in one of
// its layouts under the modifiers that pick a level (Shift, AltGr, the lock
// keys), and the layout that shortcuts read their letters from.
//
//   auto keyboard = QZ_TRY(XkbKeyboard::from_names({"evdev", "pc105", "de", "", ""}));
//   keyboard->text(24, 0, {.altgr = true});   // "@": AltGr-Q on German
//
// Key codes are X key codes (Linux evdev codes plus 8). Not thread-safe: it
// keeps one scratch state; use it from the main thread.

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "duve/platform.h"
#include "platform/linux/xkb_rule_names.h"
#include "util/error.h"

namespace duve::linux_platform {

// The modifiers that choose which of a key's symbols it gives.
struct LevelModifiers {
  bool shift = false;
  bool altgr = false;
  bool caps_lock = false;
  bool num_lock = false;
};

class XkbKeyboard;

// A layout and the keyboard whose layout it is.
struct LayoutRef {
  const XkbKeyboard* keyboard;
  uint32_t layout;
};

class XkbKeyboard {
 public:
  // Compiles the keymap from the system's keyboard descriptions; fails when
  // the names describe no keymap (or the descriptions are not installed).
  static util::Result<std::unique_ptr<XkbKeyboard>> from_names(const XkbRuleNames& names);
  ~XkbKeyboard();
  XkbKeyboard(const XkbKeyboard&) = delete;
  XkbKeyboard& operator=(const XkbKeyboard&) = delete;

  const XkbRuleNames& names() const { return names_; }
  uint32_t layout_count() const;
  // The id from the names and the keymap's own display name ("German").
  KeyboardLayout layout(uint32_t index) const;

  // XKB_KEY_NoSymbol when the key gives nothing there.
  xkb_keysym_t keysym(xkb_keycode_t key, uint32_t layout, LevelModifiers mods) const;
  // The text of that keysym: a dead key's accent on its own, nothing for
  // control characters and keys that type nothing.
  std::string text(xkb_keycode_t key, uint32_t layout, LevelModifiers mods) const;

  // Where shortcuts read letters for `layout`: the layout itself when its A
  // key types an ASCII letter, else the first such layout of this keymap,
  // else a US layout kept for keymaps that have none.
  std::optional<LayoutRef> latin_layout(uint32_t layout) const;

  // The key at a keymap position name ("AC01" is the A key on a US layout).
  xkb_keycode_t key_by_name(const char* name) const;

 private:
  XkbKeyboard() = default;
  bool types_ascii_letter(uint32_t layout) const;

  XkbRuleNames names_;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  mutable xkb_state* scratch_ = nullptr;
  xkb_mod_mask_t shift_ = 0, lock_ = 0, num_lock_ = 0, level3_ = 0;
  xkb_keycode_t a_key_ = XKB_KEYCODE_INVALID;
  // Set only when no layout of this keymap types ASCII letters.
  std::unique_ptr<XkbKeyboard> latin_fallback_;
};

// The text a keysym stands for ("" when none); dead keys give their accent.
std::string keysym_text(xkb_keysym_t keysym);

}  // namespace duve::linux_platform
