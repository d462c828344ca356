#pragma once
// Parameters of a control sequence: up to 32 numbers, each either the start
// of a group (after ';') or a sub-parameter of the group before (after ':').

#include <array>
#include <cstddef>
#include <cstdint>

#include "qz_terminal_core/term/term.h"

namespace qz_terminal_core::term {

struct Term::CsiParams {
  static constexpr size_t kMax = 32;
  std::array<uint16_t, kMax> values{};
  std::array<bool, kMax> is_sub{};
  size_t count = 0;
  uint8_t private_marker = 0;  // '<', '=', '>' or '?'

  size_t group_count() const {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += is_sub[i] ? 0 : 1;
    return n;
  }
  // Index into `values` of the first number of group `group`, or count.
  size_t group_start(size_t group) const {
    for (size_t i = 0; i < count; ++i) {
      if (is_sub[i]) continue;
      if (group == 0) return i;
      --group;
    }
    return count;
  }
  // The group's first number; `fallback` when absent or 0 (as most
  // sequences read a zero parameter as the default).
  int arg(size_t group, int fallback) const {
    size_t i = group_start(group);
    if (i >= count || values[i] == 0) return fallback;
    return values[i];
  }
  // The group's first number as given (0 when absent).
  int raw(size_t group) const {
    size_t i = group_start(group);
    return i >= count ? 0 : values[i];
  }
};

}  // namespace qz_terminal_core::term
