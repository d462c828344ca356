#include "qz_terminal_core/term/grid.h"

#include <algorithm>
#include <utility>

namespace qz_terminal_core::term {

Grid::Grid(GridSize size, size_t max_history) : columns_(size.columns), lines_(size.lines), max_history_(max_history) {
  ring_.resize(lines_);
  for (auto& r : ring_) r.reset(columns_, Cell{});
  len_ = lines_;
}

void Grid::linearize() {
  if (start_ == 0) return;
  std::rotate(ring_.begin(), ring_.begin() + static_cast<ptrdiff_t>(start_), ring_.end());
  start_ = 0;
}

size_t Grid::scroll_up(uint16_t top, uint16_t bottom, size_t count, const Cell& blank, bool to_history) {
  if (top >= bottom || bottom > lines_ || count == 0) return 0;
  count = std::min<size_t>(count, bottom - top);
  if (top == 0 && bottom == lines_ && to_history && max_history_ > 0) {
    const size_t cap = static_cast<size_t>(lines_) + max_history_;
    for (size_t n = 0; n < count; ++n) {
      Row* fresh;
      if (len_ < ring_.size()) {
        fresh = &ring_[physical(len_)];
        ++len_;
      } else if (ring_.size() < cap) {
        linearize();
        ring_.emplace_back();
        fresh = &ring_.back();
        ++len_;
      } else {
        // Full: the oldest history row becomes the new bottom row.
        fresh = &ring_[start_];
        start_ = start_ + 1 == ring_.size() ? 0 : start_ + 1;
      }
      fresh->reset(columns_, blank);
      ++pushes_;
    }
    return count;
  }
  for (int32_t line = top; line + static_cast<int32_t>(count) < bottom; ++line) {
    std::swap(row(line), row(line + static_cast<int32_t>(count)));
  }
  for (int32_t line = bottom - static_cast<int32_t>(count); line < bottom; ++line) row(line).reset(columns_, blank);
  return 0;
}

void Grid::scroll_down(uint16_t top, uint16_t bottom, size_t count, const Cell& blank) {
  if (top >= bottom || bottom > lines_ || count == 0) return;
  count = std::min<size_t>(count, bottom - top);
  for (int32_t line = bottom - 1; line - static_cast<int32_t>(count) >= top; --line) {
    std::swap(row(line), row(line - static_cast<int32_t>(count)));
  }
  for (int32_t line = top; line < top + static_cast<int32_t>(count); ++line) row(line).reset(columns_, blank);
}

void Grid::clear_history() {
  linearize();
  size_t history = history_size();
  std::rotate(ring_.begin(), ring_.begin() + static_cast<ptrdiff_t>(history), ring_.begin() + static_cast<ptrdiff_t>(len_));
  len_ = lines_;
  ring_.resize(len_);
}

void Grid::set_max_history(size_t max) {
  max_history_ = max;
  if (history_size() <= max) return;
  linearize();
  size_t drop = history_size() - max;
  ring_.erase(ring_.begin(), ring_.begin() + static_cast<ptrdiff_t>(drop));
  len_ -= drop;
  ring_.resize(len_);
}

void Grid::replace(std::vector<Row> rows, GridSize size) {
  ring_ = std::move(rows);
  start_ = 0;
  columns_ = size.columns;
  lines_ = size.lines;
  size_t cap = static_cast<size_t>(lines_) + max_history_;
  if (ring_.size() > cap) ring_.erase(ring_.begin(), ring_.begin() + static_cast<ptrdiff_t>(ring_.size() - cap));
  len_ = ring_.size();
}

std::vector<Row> Grid::take_rows() {
  linearize();
  ring_.resize(len_);
  std::vector<Row> rows = std::move(ring_);
  ring_.clear();
  len_ = 0;
  return rows;
}

}  // namespace qz_terminal_core::term
