#pragma once
// Positions in the grid. Line 0 is the top of the live screen; negative lines
// are scrollback, -1 the newest line of it.

#include <compare>
#include <cstdint>

namespace qz_terminal_core::term {

struct Point {
  int32_t line = 0;
  uint32_t column = 0;
  auto operator<=>(const Point&) const = default;
  bool operator==(const Point&) const = default;
};

// Which half of a cell a pointer was over.
enum class Side : uint8_t { Left, Right };

// The grid's size in cells.
struct GridSize {
  uint16_t columns = 80;
  uint16_t lines = 24;
  bool operator==(const GridSize&) const = default;
};

}  // namespace qz_terminal_core::term
