#include "duve/keymap/binding.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/fatal.h"
#include "util/utf8.h"

namespace duve {
namespace {

// The white-space separated pieces of a keystroke sequence.
std::vector<std::string_view> split_keystrokes(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0, at = 0;
  while (at < text.size()) {
    auto [c, length] = util::utf8::decode(text.substr(at));
    if (util::utf8::is_whitespace(c)) {
      if (at > start) pieces.push_back(text.substr(start, at - start));
      start = at + length;
    }
    at += length;
  }
  if (at > start) pieces.push_back(text.substr(start, at - start));
  return pieces;
}

}  // namespace

KeyBinding::KeyBinding(std::string_view keystrokes, const Action& action, std::optional<std::string_view> context) {
  KeyContextPredicatePtr predicate;
  if (context) {
    auto parsed = KeyBindingContextPredicate::parse(*context);
    if (!parsed) util::fatal(fmt::format("invalid key binding context \"{}\": {}", *context, parsed.error()));
    predicate = std::make_shared<const KeyBindingContextPredicate>(std::move(*parsed));
  }
  auto loaded =
      load(keystrokes, action.boxed_clone(), std::move(predicate), false, std::nullopt, DummyKeyboardMapper());
  if (!loaded) util::fatal(loaded.error().to_string());
  *this = std::move(*loaded);
}

std::expected<KeyBinding, InvalidKeystrokeError> KeyBinding::load(std::string_view keystrokes, BoxedAction action,
                                                                  KeyContextPredicatePtr context_predicate,
                                                                  bool use_key_equivalents,
                                                                  std::optional<SharedString> action_input,
                                                                  const PlatformKeyboardMapper& keyboard_mapper) {
  KeyBinding binding;
  for (std::string_view piece : split_keystrokes(keystrokes)) {
    auto keystroke = Keystroke::parse(piece);
    if (!keystroke) return std::unexpected(std::move(keystroke).error());
    binding.keystrokes.push_back(keyboard_mapper.map_key_equivalent(std::move(*keystroke), use_key_equivalents));
  }
  binding.action = std::move(action);
  binding.context_predicate = std::move(context_predicate);
  binding.action_input = std::move(action_input);
  return binding;
}

KeyBinding::KeyBinding(const KeyBinding& other)
    : keystrokes(other.keystrokes),
      action(other.action ? other.action->boxed_clone() : nullptr),
      context_predicate(other.context_predicate),
      meta(other.meta),
      action_input(other.action_input) {}

KeyBinding& KeyBinding::operator=(const KeyBinding& other) {
  if (this != &other) *this = KeyBinding(other);
  return *this;
}

bool KeyBinding::keystrokes_equal(std::span<const KeybindingKeystroke> other) const {
  return std::ranges::equal(keystrokes, other);
}

}  // namespace duve
