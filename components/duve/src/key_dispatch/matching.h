#pragma once
// The binding precedence rule: which bindings typed keystrokes trigger in a
// context stack, and whether a longer binding still waits for more.

#include <cstddef>
#include <span>
#include <vector>

#include "duve/keymap.h"
#include "duve/keymap/context.h"
#include "duve/platform/keystroke.h"
#include "small_vector.h"

namespace duve::key_dispatch {

struct Matches {
  // Keymap positions, highest precedence first.
  SmallVector<size_t, 4> positions;
  bool pending = false;
};

// Bindings whose predicate holds somewhere on the stack and whose keystrokes
// match rank by how deep the predicate holds (no predicate counts as the
// deepest), then by position (later wins); the first `NoAction` met hides
// everything ranked below it unless its meta is non-zero, in which case it is
// passed over.
Matches match_bindings(const Keymap& keymap, std::span<const Keystroke> input, std::span<const KeyContext> stack);

}  // namespace duve::key_dispatch
