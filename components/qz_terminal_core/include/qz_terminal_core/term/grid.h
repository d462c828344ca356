#pragma once
// The rows of one screen and its scrollback, kept in a ring.
//
// The ring holds at most `screen_lines + max_history` rows; once full, a line
// scrolled off the top reuses the storage of the oldest history row, so a
// long-running terminal does no allocation per line. Rows are addressed by
// `Point::line` (0 = top of the screen, negative = history).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qz_terminal_core/term/point.h"
#include "qz_terminal_core/term/row.h"

namespace qz_terminal_core::term {

class Grid {
 public:
  Grid(GridSize size, size_t max_history);

  uint16_t columns() const { return columns_; }
  uint16_t screen_lines() const { return lines_; }
  size_t history_size() const { return len_ - lines_; }
  size_t max_history() const { return max_history_; }
  // Rows held: history plus screen.
  size_t total_lines() const { return len_; }
  int32_t topmost_line() const { return -static_cast<int32_t>(history_size()); }
  int32_t bottommost_line() const { return lines_ - 1; }
  // Lines ever pushed into the history (also counts those dropped since);
  // `history_pushes() + line` names a row stably while output scrolls.
  uint64_t history_pushes() const { return pushes_; }

  Row& row(int32_t line) { return ring_[physical(static_cast<size_t>(line + static_cast<int32_t>(history_size())))]; }
  const Row& row(int32_t line) const {
    return ring_[physical(static_cast<size_t>(line + static_cast<int32_t>(history_size())))];
  }
  Cell& cell(Point p) { return row(p.line).cells[p.column]; }
  const Cell& cell(Point p) const { return row(p.line).cells[p.column]; }

  // Scrolls the screen lines [top, bottom) up by `count`; new rows are
  // `blank`. With top == 0 and `to_history`, lines leave into the history.
  // Returns how many lines entered the history.
  size_t scroll_up(uint16_t top, uint16_t bottom, size_t count, const Cell& blank, bool to_history);
  // Scrolls [top, bottom) down by `count`, filling the top with `blank`.
  void scroll_down(uint16_t top, uint16_t bottom, size_t count, const Cell& blank);

  void clear_history();
  // Drops the oldest history lines beyond `max`.
  void set_max_history(size_t max);

  // Replaces the whole content: rows oldest first; the last `lines` of them
  // form the screen (`rows` must hold at least that many).
  void replace(std::vector<Row> rows, GridSize size);
  // Moves every row out, oldest first, leaving the grid empty until replaced.
  std::vector<Row> take_rows();

 private:
  size_t physical(size_t logical) const {
    size_t i = start_ + logical;
    return i >= ring_.size() ? i - ring_.size() : i;
  }
  void linearize();

  std::vector<Row> ring_;
  size_t start_ = 0;
  size_t len_ = 0;
  uint16_t columns_;
  uint16_t lines_;
  size_t max_history_;
  uint64_t pushes_ = 0;
};

}  // namespace qz_terminal_core::term
