#pragma once
// A terminal's geometry in pixels and the rule that turns it into a grid.

#include <cstdint>
#include <string>

#include "qz_terminal_core/term/event.h"

namespace qz_terminal_core {

inline constexpr uint16_t kMaxColumns = 1000;
inline constexpr uint16_t kMaxLines = 500;

struct TerminalBounds {
  float origin_x = 0;
  float origin_y = 0;
  float width = 640;
  float height = 384;
  float cell_width = 8;
  float line_height = 16;

  // floor(width / cell width), 2 to 1000.
  uint16_t columns() const;
  // floor(height / line height), 1 to 500.
  uint16_t lines() const;
  // Whole pixels, cell size raised to at least 1, at most 65535.
  uint16_t cell_width_px() const;
  uint16_t cell_height_px() const;
  term::WindowSize window_size() const;
  std::string debug_string() const;
  bool operator==(const TerminalBounds&) const = default;
};

}  // namespace qz_terminal_core
