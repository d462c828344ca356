#pragma once
// `KeyBinding`: a sequence of keystrokes that, in a context, produces an
// action.
//
// Code-defined bindings use literal texts; a bad literal is a programming
// error and aborts:
//
//   duve::KeyBinding("ctrl-k ctrl-s", workspace::Save(), "Workspace");
//
// Bindings read from the user's key map go through `KeyBinding::load`, which
// returns bad keystroke texts as errors. Copying a binding clones its action
// and shares its predicate. Main thread only.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "duve/action.h"
#include "duve/keymap/context.h"
#include "duve/platform/keyboard.h"
#include "duve/platform/keystroke.h"
#include "duve/shared_string.h"

namespace duve {

using KeyContextPredicatePtr = std::shared_ptr<const KeyBindingContextPredicate>;

struct KeyBinding {
  // In typing order.
  std::vector<KeybindingKeystroke> keystrokes;
  BoxedAction action;
  // Absent: the binding applies everywhere.
  KeyContextPredicatePtr context_predicate;
  // Where the binding came from: absent for code, 0 for the user key map.
  std::optional<uint32_t> meta;
  // Travels with the binding unchanged.
  std::optional<SharedString> action_input;

  // From literal texts of the program; aborts on an invalid keystroke or
  // context text.
  KeyBinding(std::string_view keystrokes, const Action& action, std::optional<std::string_view> context = std::nullopt);

  // Keystrokes separated by white space, each parsed and passed through the
  // mapper. Fails at the first invalid keystroke.
  static std::expected<KeyBinding, InvalidKeystrokeError> load(std::string_view keystrokes, BoxedAction action,
                                                               KeyContextPredicatePtr context_predicate,
                                                               bool use_key_equivalents,
                                                               std::optional<SharedString> action_input,
                                                               const PlatformKeyboardMapper& keyboard_mapper);

  KeyBinding(const KeyBinding& other);
  KeyBinding& operator=(const KeyBinding& other);
  KeyBinding(KeyBinding&&) noexcept = default;
  KeyBinding& operator=(KeyBinding&&) noexcept = default;

  // Whether the binding's keystrokes are exactly `other`, in order.
  bool keystrokes_equal(std::span<const KeybindingKeystroke> other) const;

 private:
  KeyBinding() = default;
};

}  // namespace duve
