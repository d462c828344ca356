#include "qz_terminal_core/terminal_bounds.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qz_terminal_core {

namespace {

uint64_t floor_quotient(float a, float b) {
  float q = std::floor(a / b);
  if (std::isnan(q) || q < 0) return 0;
  if (q > 1e9f) return 1'000'000'000;
  return static_cast<uint64_t>(q);
}

uint16_t whole_pixels(float size) {
  float v = std::max(size, 1.0f);
  if (std::isnan(v)) v = 1.0f;
  return static_cast<uint16_t>(std::min(v, 65535.0f));
}

}  // namespace

uint16_t TerminalBounds::columns() const {
  return static_cast<uint16_t>(std::clamp<uint64_t>(floor_quotient(width, cell_width), 2, kMaxColumns));
}

uint16_t TerminalBounds::lines() const {
  return static_cast<uint16_t>(std::clamp<uint64_t>(floor_quotient(height, line_height), 1, kMaxLines));
}

uint16_t TerminalBounds::cell_width_px() const { return whole_pixels(cell_width); }
uint16_t TerminalBounds::cell_height_px() const { return whole_pixels(line_height); }

term::WindowSize TerminalBounds::window_size() const {
  return {lines(), columns(), cell_width_px(), cell_height_px()};
}

std::string TerminalBounds::debug_string() const {
  return fmt::format("TerminalBounds {{ origin: ({}, {}), size: {}x{}, cell_width: {}, line_height: {} }}", origin_x,
                     origin_y, width, height, cell_width, line_height);
}

}  // namespace qz_terminal_core
