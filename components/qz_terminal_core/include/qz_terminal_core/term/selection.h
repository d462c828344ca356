#pragma once
// A selection as the user made it: where it started and where it ends now,
// each with the half of the cell the pointer was on.

#include <optional>

#include "qz_terminal_core/term/point.h"

namespace qz_terminal_core::term {

enum class SelectionType : uint8_t { Simple, Semantic, Lines };

struct Anchor {
  Point point;
  Side side = Side::Left;
  bool operator==(const Anchor&) const = default;
};

struct Selection {
  SelectionType type = SelectionType::Simple;
  Anchor start;
  Anchor end;
  bool operator==(const Selection&) const = default;
};

// The cells a selection covers, inclusive, in reading order.
struct SelectionRange {
  Point start;
  Point end;
  bool operator==(const SelectionRange&) const = default;
};

}  // namespace qz_terminal_core::term
