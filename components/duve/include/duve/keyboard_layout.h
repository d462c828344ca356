#pragma once
// The current keyboard layout, the key-equivalents mapper built for it, and
// the callback the application registers for layout switches.
//
// A layout is named by its keyboard-description name with the variant in
// parentheses: "us", "de", "de(nodeadkeys)", "ru(phonetic)". A few layouts
// carry a table of key equivalents: the character a binding written for a
// US keyboard uses ("[") mapped to the one that stands in for it on that
// layout ("ö" on German). Every other layout maps nothing.
//
//   KeyboardLayoutTracker tracker({"de", "German"});
//   tracker.on_change([] { ... });      // the application's callback
//   tracker.layout_changed({"ru", "Russian"});   // from the platform's event
//   tracker.mapper();                   // the mapper for "ru"
//
// The tracker is owned by the platform; its operations run on the main
// thread. A mapper is immutable once built: holders of an older one keep
// its table.

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "duve/platform.h"
#include "duve/platform/callback_slot.h"
#include "duve/platform/keyboard.h"

namespace duve {

// The key-equivalents table of a layout, or none when it has none. The
// match is exact and case-sensitive.
std::optional<KeyEquivalents> key_equivalents_for_layout(std::string_view layout_id);

class LayoutKeyboardMapper final : public PlatformKeyboardMapper {
 public:
  explicit LayoutKeyboardMapper(std::string_view layout_id) : key_equivalents_(key_equivalents_for_layout(layout_id)) {}

  // Replaces a one-character key by its equivalent when asked to and the
  // table lists it; modifiers and `key_char` never change.
  KeybindingKeystroke map_key_equivalent(Keystroke keystroke, bool use_key_equivalents) const override;
  const KeyEquivalents* get_key_equivalents() const override { return key_equivalents_ ? &*key_equivalents_ : nullptr; }

 private:
  std::optional<KeyEquivalents> key_equivalents_;
};

class KeyboardLayoutTracker {
 public:
  explicit KeyboardLayoutTracker(KeyboardLayout initial);

  KeyboardLayout layout() const;
  // A new reference to the current mapper (it is not copied).
  std::shared_ptr<PlatformKeyboardMapper> mapper() const;
  // Replaces the callback stored before.
  void on_change(std::move_only_function<void()> callback) { callback_.set(std::move(callback)); }

  // The user switched layouts: the mapper is rebuilt for `layout` before the
  // callback runs, so the callback already sees the new one.
  void layout_changed(KeyboardLayout layout);

 private:
  mutable std::mutex mutex_;
  KeyboardLayout layout_;
  std::shared_ptr<PlatformKeyboardMapper> mapper_;
  CallbackSlot<void()> callback_;
};

}  // namespace duve
