// Selections, word and line boundaries, and text extraction.

#include <algorithm>

#include "qz_terminal_core/term/term.h"
#include "util/utf8.h"

namespace qz_terminal_core::term {

namespace {

bool is_spacer(const Cell& cell) {
  return cell.has_flag(flags::kWideCharSpacer) || cell.has_flag(flags::kLeadingWideCharSpacer);
}

}  // namespace

bool Term::is_semantic_escape_char(char32_t c) const {
  return std::find(semantic_chars_.begin(), semantic_chars_.end(), c) != semantic_chars_.end();
}

int32_t Term::line_search_left(int32_t line, int32_t max_rows) const {
  const Grid& g = *active_;
  for (int32_t n = 0; n < max_rows && line > g.topmost_line() && g.row(line - 1).wrapped(); ++n) --line;
  return line;
}

int32_t Term::line_search_right(int32_t line, int32_t max_rows) const {
  const Grid& g = *active_;
  for (int32_t n = 0; n < max_rows && line < g.bottommost_line() && g.row(line).wrapped(); ++n) ++line;
  return line;
}

Point Term::semantic_search_left(Point p) const {
  const Grid& g = *active_;
  const uint32_t last = g.columns() - 1u;
  if (is_semantic_escape_char(g.cell(p).c)) return p;
  while (true) {
    Point prev = p;
    if (prev.column > 0) {
      --prev.column;
    } else if (prev.line > g.topmost_line() && g.row(prev.line - 1).wrapped()) {
      --prev.line;
      prev.column = last;
    } else {
      return p;
    }
    const Cell& cell = g.cell(prev);
    if (!is_spacer(cell) && is_semantic_escape_char(cell.c)) return p;
    p = prev;
  }
}

Point Term::semantic_search_right(Point p) const {
  const Grid& g = *active_;
  const uint32_t last = g.columns() - 1u;
  if (is_semantic_escape_char(g.cell(p).c)) return p;
  while (true) {
    Point next = p;
    if (next.column < last) {
      ++next.column;
    } else if (next.line < g.bottommost_line() && g.row(next.line).wrapped()) {
      ++next.line;
      next.column = 0;
    } else {
      return p;
    }
    const Cell& cell = g.cell(next);
    if (!is_spacer(cell) && is_semantic_escape_char(cell.c)) return p;
    p = next;
  }
}

void Term::start_selection(SelectionType type, Point point, Side side) {
  selection_ = Selection{type, {point, side}, {point, side}};
}

void Term::update_selection(Point point, Side side) {
  if (selection_) selection_->end = {point, side};
}

std::optional<SelectionRange> Term::selection_range() const {
  if (!selection_) return std::nullopt;
  const Grid& g = *active_;
  Anchor a = selection_->start;
  Anchor b = selection_->end;
  auto clamp = [&](Anchor& x) {
    if (x.point.line < g.topmost_line()) x = {{g.topmost_line(), 0}, Side::Left};
    if (x.point.line > g.bottommost_line()) x = {{g.bottommost_line(), g.columns() - 1u}, Side::Right};
    x.point.column = std::min<uint32_t>(x.point.column, g.columns() - 1u);
  };
  clamp(a);
  clamp(b);
  if (std::tie(b.point, b.side) < std::tie(a.point, a.side)) std::swap(a, b);
  const uint32_t last = g.columns() - 1u;
  switch (selection_->type) {
    case SelectionType::Simple: {
      if (a == b) return std::nullopt;
      Point start = a.point;
      Point end = b.point;
      if (a.side == Side::Right) {
        if (start.column < last) {
          ++start.column;
        } else {
          ++start.line;
          start.column = 0;
        }
      }
      if (b.side == Side::Left) {
        if (end.column > 0) {
          --end.column;
        } else {
          --end.line;
          end.column = last;
        }
      }
      if (end < start) return std::nullopt;
      // A range never starts on the right half of a wide character.
      if (start.column > 0 && g.cell(start).has_flag(flags::kWideCharSpacer)) --start.column;
      if (end.column < last && g.cell(end).has_flag(flags::kWideChar)) ++end.column;
      return SelectionRange{start, end};
    }
    case SelectionType::Semantic:
      return SelectionRange{semantic_search_left(a.point), semantic_search_right(b.point)};
    case SelectionType::Lines:
      return SelectionRange{{line_search_left(a.point.line), 0}, {line_search_right(b.point.line), last}};
  }
  return std::nullopt;
}

std::optional<std::string> Term::selection_to_string() const {
  auto range = selection_range();
  if (!range) return std::nullopt;
  std::string text = bounds_to_string(range->start, range->end);
  if (selection_->type == SelectionType::Lines) text += '\n';
  return text;
}

std::string Term::bounds_to_string(Point start, Point end) const {
  const Grid& g = *active_;
  const uint32_t last = g.columns() - 1u;
  std::string out;
  for (int32_t line = start.line; line <= end.line; ++line) {
    if (line < g.topmost_line() || line > g.bottommost_line()) continue;
    const Row& row = g.row(line);
    uint32_t from = line == start.line ? start.column : 0;
    uint32_t to = line == end.line ? end.column : last;
    size_t line_start = out.size();
    for (uint32_t col = from; col <= to && col <= last; ++col) {
      const Cell& cell = row[col];
      if (is_spacer(cell)) continue;
      util::utf8::append(out, cell.c);
      if (const CellExtra* extra = row.extra(cell)) {
        for (char32_t z : extra->zerowidth) util::utf8::append(out, z);
      }
    }
    bool soft = row.wrapped() && to == last;
    if (!soft) {
      // Trailing blanks of a line are padding, not text.
      size_t keep = out.size();
      while (keep > line_start && (out[keep - 1] == ' ' || out[keep - 1] == '\t')) --keep;
      out.resize(keep);
      if (line != end.line) out += '\n';
    }
  }
  return out;
}

}  // namespace qz_terminal_core::term
