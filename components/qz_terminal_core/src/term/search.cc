#include "qz_terminal_core/term/search.h"

#include "qz_terminal_core/term/line_text.h"

#include <algorithm>

namespace qz_terminal_core::term {

GridSearch::GridSearch(Regex regex, SearchOptions options) : regex_(std::move(regex)), options_(options) {}

void GridSearch::restart(const Term& term) {
  started_ = true;
  done_ = false;
  truncated_ = false;
  found_.clear();
  epoch_ = term.layout_epoch();
  grid_ = &term.grid();
  next_line_ = static_cast<int64_t>(grid_->history_pushes()) + grid_->topmost_line();
  end_line_ = static_cast<int64_t>(grid_->history_pushes()) + grid_->bottommost_line();
}

bool GridSearch::step(const Term& term, size_t max_rows) {
  if (!started_ || epoch_ != term.layout_epoch() || grid_ != &term.grid()) restart(term);
  if (done_) return true;
  const Grid& grid = term.grid();
  const int64_t pushes = static_cast<int64_t>(grid.history_pushes());
  int32_t line = static_cast<int32_t>(std::max<int64_t>(next_line_ - pushes, grid.topmost_line()));
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(end_line_ - pushes, grid.bottommost_line()));
  size_t rows = 0;
  while (line <= end && (rows == 0 || rows < max_rows)) {
    // A single line of any length is searched in pieces, so one step stays
    // bounded; a match across the cut is not found.
    int32_t last = term.line_search_right(line, static_cast<int32_t>(std::max<size_t>(max_rows, 1)) - 1);
    LineText text = collect_line_range(grid, line, last, false);
    size_t offset = 0;
    while (offset <= text.text.size()) {
      auto m = regex_.find(text.text, offset);
      if (!m) break;
      if (m->end == m->start) {
        // Empty matches select nothing; step over one character.
        offset = m->end + 1;
        while (offset < text.text.size() && (static_cast<unsigned char>(text.text[offset]) & 0xC0) == 0x80) ++offset;
        continue;
      }
      Point s = text.positions[m->start];
      Point e = text.positions[m->end - 1];
      found_.push_back({s.line + pushes, s.column, e.line + pushes, e.column});
      if (found_.size() >= options_.max_matches) {
        truncated_ = true;
        done_ = true;
        return true;
      }
      offset = m->end;
    }
    rows += static_cast<size_t>(last - line + 1);
    line = last + 1;
  }
  next_line_ = line + pushes;
  done_ = line > end;
  return done_;
}

std::vector<SelectionRange> GridSearch::matches(const Term& term) const {
  std::vector<SelectionRange> out;
  if (!started_ || epoch_ != term.layout_epoch()) return out;
  const Grid& grid = term.grid();
  const int64_t pushes = static_cast<int64_t>(grid.history_pushes());
  out.reserve(found_.size());
  for (const auto& m : found_) {
    int64_t start = m.start_line - pushes;
    int64_t end = m.end_line - pushes;
    if (start < grid.topmost_line()) continue;
    out.push_back({{static_cast<int32_t>(start), m.start_column}, {static_cast<int32_t>(end), m.end_column}});
  }
  return out;
}

}  // namespace qz_terminal_core::term
