#include "key_dispatch/matching.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/shifted_symbols.h"

namespace duve::key_dispatch {
namespace {

bool keystrokes_start_with(const KeyBinding& binding, std::span<const Keystroke> input) {
  if (binding.keystrokes.size() < input.size()) return false;
  for (size_t i = 0; i < input.size(); ++i) {
    if (!Keystroke::should_match(input[i], binding.keystrokes[i].keystroke)) return false;
  }
  return true;
}

// How many contexts of the stack, from the root, the binding's predicate
// needs in order to hold; nothing when it holds nowhere.
std::optional<size_t> match_depth(const KeyBinding& binding, std::span<const KeyContext> stack) {
  if (!binding.context_predicate) return stack.size();
  for (size_t depth = stack.size(); depth > 0; --depth) {
    if (binding.context_predicate->eval_inner(stack.first(depth), stack)) return depth;
  }
  return std::nullopt;
}

// Positions of the bindings that can match the input at all, latest first:
// those whose first key is the typed key, the text it types, its shifted
// symbol or the base key of the symbol it is.
SmallVector<size_t, 32> candidate_positions(const Keymap& keymap, std::span<const Keystroke> input) {
  SmallVector<size_t, 32> positions;
  if (input.empty()) {
    for (size_t i = keymap.bindings().size(); i-- > 0;) positions.push_back(i);
    return positions;
  }
  const Keystroke& first = input.front();
  std::string_view keys[4];
  size_t count = 0;
  auto add_key = [&](std::string_view key) {
    if (std::find(keys, keys + count, key) == keys + count) keys[count++] = key;
  };
  add_key(first.key);
  if (first.key_char) add_key(*first.key_char);
  if (auto symbol = shifted_symbols::shifted(first.key)) add_key(*symbol);
  if (auto base = shifted_symbols::base(first.key)) add_key(*base);
  for (size_t i = 0; i < count; ++i) {
    std::span<const size_t> under_key = keymap.positions_for_first_key(keys[i]);
    for (size_t position : under_key) positions.push_back(position);
  }
  std::sort(positions.begin(), positions.end(), std::greater<>());
  return positions;
}

}  // namespace

Matches match_bindings(const Keymap& keymap, std::span<const Keystroke> input, std::span<const KeyContext> stack) {
  struct Ranked {
    size_t depth;
    size_t position;
  };
  std::span<const KeyBinding> bindings = keymap.bindings();
  SmallVector<Ranked, 8> matched;
  // Bindings longer than the input, latest first.
  SmallVector<size_t, 8> longer;

  for (size_t position : candidate_positions(keymap, input)) {
    const KeyBinding& binding = bindings[position];
    // Keystrokes first: they rule out most candidates, cheaper than
    // evaluating predicates; both must hold, so the order changes nothing.
    if (!keystrokes_start_with(binding, input)) continue;
    std::optional<size_t> depth = match_depth(binding, stack);
    if (!depth) continue;
    if (binding.keystrokes.size() == input.size()) {
      matched.push_back({*depth, position});
    } else {
      longer.push_back(position);
    }
  }

  std::sort(matched.begin(), matched.end(), [](const Ranked& a, const Ranked& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.position > b.position;
  });

  Matches result;
  std::optional<size_t> cut;
  for (const Ranked& entry : matched) {
    const KeyBinding& binding = bindings[entry.position];
    if (binding.action->is<NoAction>()) {
      if (binding.meta.value_or(0) != 0) continue;
      break;
    }
    result.positions.push_back(entry.position);
    if (!cut) cut = entry.position;
  }

  // Sequences that still wait for more input: a later `NoAction` of the same
  // sequence cancels an earlier binding of it; bindings older than the
  // winning match do not keep input pending.
  SmallVector<const KeyBinding*, 4> waiting;
  for (size_t i = longer.size(); i-- > 0;) {
    size_t position = longer[i];
    if (cut && position < *cut) continue;
    const KeyBinding& binding = bindings[position];
    auto same = std::find_if(waiting.begin(), waiting.end(),
                             [&](const KeyBinding* other) { return other->keystrokes_equal(binding.keystrokes); });
    if (binding.action->is<NoAction>()) {
      if (same != waiting.end()) waiting.erase(same);
    } else if (same == waiting.end()) {
      waiting.push_back(&binding);
    }
  }
  result.pending = !waiting.empty();
  return result;
}

}  // namespace duve::key_dispatch
