#include "key_dispatch/matching.h"

#include <algorithm>
#include <optional>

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

}  // namespace

Matches match_bindings(const Keymap& keymap, std::span<const Keystroke> input, std::span<const KeyContext> stack) {
  struct Ranked {
    size_t depth;
    size_t position;
  };
  std::span<const KeyBinding> bindings = keymap.bindings();
  std::vector<Ranked> matched;
  // Bindings longer than the input, latest first.
  std::vector<size_t> longer;

  for (size_t position = bindings.size(); position-- > 0;) {
    const KeyBinding& binding = bindings[position];
    // Keystrokes first: they rule out nearly every binding, cheaper than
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
  std::vector<const KeyBinding*> waiting;
  for (auto it = longer.rbegin(); it != longer.rend(); ++it) {
    if (cut && *it < *cut) continue;
    const KeyBinding& binding = bindings[*it];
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
