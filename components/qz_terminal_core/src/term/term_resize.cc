// Resizing: the primary screen reflows soft-wrapped lines to the new width
// (keeping the history, the cursor and the selection on the same text); the
// alternate screen is cut or padded, since its program redraws it anyway.

#include <algorithm>

#include "qz_terminal_core/term/term.h"

namespace qz_terminal_core::term {

namespace {

// A position followed through the reflow: a row index into the list of all
// rows (oldest first) and a column.
struct Tracked {
  size_t row = 0;
  uint32_t column = 0;
  bool is_cursor = false;
  size_t offset = 0;  // cells from the start of its logical line
  bool placed = false;
};

Row blank_row(uint16_t columns) {
  Row row;
  row.reset(columns, Cell{});
  return row;
}

std::vector<Row> reflow(std::vector<Row>& rows, uint16_t columns, std::vector<Tracked>& tracked) {
  std::vector<Row> out;
  out.reserve(rows.size());
  std::vector<Cell> cells;
  std::vector<CellExtra> extras;
  std::vector<size_t> row_offsets;
  size_t i = 0;
  while (i < rows.size()) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j].wrapped()) ++j;
    cells.clear();
    extras.clear();
    row_offsets.clear();
    for (size_t r = i; r <= j; ++r) {
      Row& row = rows[r];
      row_offsets.push_back(cells.size());
      size_t n = row.size();
      if (r == j) {
        n = row.occupied();
      } else if (n > 0 && row[n - 1].has_flag(flags::kLeadingWideCharSpacer)) {
        --n;
      }
      for (size_t c = 0; c < n; ++c) {
        Cell cell = row[c];
        cell.flags &= static_cast<uint16_t>(~flags::kWrapline);
        if (const CellExtra* extra = row.extra(cell)) {
          extras.push_back(*extra);
          cell.extra = static_cast<uint16_t>(std::min<size_t>(extras.size(), 0xFFFF));
        }
        cells.push_back(cell);
      }
    }
    for (auto& t : tracked) {
      if (t.row < i || t.row > j) continue;
      t.offset = row_offsets[t.row - i] + t.column;
      // The cursor may stand past the text; keep room for it.
      if (t.is_cursor && t.offset >= cells.size()) cells.resize(t.offset + 1, Cell{});
    }
    Row current;
    current.cells.reserve(columns);
    auto finish_row = [&](bool wrapped) {
      current.cells.resize(columns, Cell{});
      current.touched = columns;
      if (wrapped) current.cells.back().flags |= flags::kWrapline;
      out.push_back(std::move(current));
      current = Row();
      current.cells.reserve(columns);
    };
    for (size_t k = 0; k < cells.size(); ++k) {
      Cell cell = cells[k];
      size_t col = current.cells.size();
      bool wide = cell.has_flag(flags::kWideChar);
      if (col == columns || (wide && col + 1 == columns)) {
        if (col + 1 == columns) {
          Cell spacer;
          spacer.flags = flags::kLeadingWideCharSpacer;
          current.cells.push_back(spacer);
        }
        finish_row(true);
        col = 0;
      }
      for (auto& t : tracked) {
        if (!t.placed && t.row >= i && t.row <= j && t.offset == k) {
          t.row = out.size();
          t.column = static_cast<uint32_t>(col);
          t.placed = true;
        }
      }
      if (cell.extra != 0) cell.extra = current.add_extra(extras[cell.extra - 1]);
      current.cells.push_back(cell);
    }
    finish_row(false);
    // Positions past the text (a selection end in the padding) stay on the
    // line's last row.
    for (auto& t : tracked) {
      if (!t.placed && t.row >= i && t.row <= j) {
        t.row = out.size() - 1;
        t.column = std::min<uint32_t>(t.column, columns - 1u);
        t.placed = true;
      }
    }
    i = j + 1;
  }
  return out;
}

}  // namespace

void Term::resize(GridSize size) {
  size.columns = std::max<uint16_t>(size.columns, 2);
  size.lines = std::max<uint16_t>(size.lines, 1);
  if (size == GridSize{primary_.columns(), primary_.screen_lines()}) return;
  resize_primary(size);
  resize_alt(size);
  scroll_top_ = 0;
  scroll_bottom_ = size.lines;
  size_t old_tabs = tabs_.size();
  tabs_.resize(size.columns, false);
  for (size_t i = old_tabs; i < tabs_.size(); ++i) tabs_[i] = i % 8 == 0 && i > 0;
  for (CursorState* c : {&cursor_, &saved_primary_, &saved_alt_}) {
    c->point.line = std::clamp<int32_t>(c->point.line, 0, size.lines - 1);
    c->point.column = std::min<uint32_t>(c->point.column, size.columns - 1u);
  }
  clamp_display_offset();
  ++layout_epoch_;
}

void Term::resize_primary(GridSize size) {
  const bool active = active_ == &primary_;
  CursorState& cursor = active ? cursor_ : saved_primary_;
  const uint16_t old_columns = primary_.columns();
  const size_t history = primary_.history_size();
  std::vector<Row> rows = primary_.take_rows();

  std::vector<Tracked> tracked;
  bool pending_wrap = cursor.input_needs_wrap;
  tracked.push_back({history + static_cast<size_t>(cursor.point.line), cursor.point.column, true});
  if (active) {
    tracked.push_back({history + static_cast<size_t>(saved_primary_.point.line), saved_primary_.point.column, true});
  }
  const bool track_selection = active && selection_.has_value();
  if (track_selection) {
    for (Anchor* a : {&selection_->start, &selection_->end}) {
      int64_t row = static_cast<int64_t>(history) + a->point.line;
      tracked.push_back({static_cast<size_t>(std::max<int64_t>(row, 0)), a->point.column, false});
    }
  }

  if (size.columns != old_columns) rows = reflow(rows, size.columns, tracked);

  size_t cursor_row = tracked[0].row;
  while (rows.size() > cursor_row + 1 && rows.back().occupied() == 0 && !rows.back().wrapped()) rows.pop_back();
  while (rows.size() < size.lines) rows.push_back(blank_row(size.columns));
  size_t top = rows.size() - size.lines;
  if (cursor_row < top) {
    top = cursor_row;
    rows.resize(top + size.lines);
  }
  primary_.replace(std::move(rows), size);

  auto to_line = [&](size_t row) { return static_cast<int32_t>(static_cast<int64_t>(row) - static_cast<int64_t>(top)); };
  cursor.point = {to_line(tracked[0].row), std::min<uint32_t>(tracked[0].column, size.columns - 1u)};
  cursor.input_needs_wrap = false;
  if (pending_wrap && size.columns != old_columns) {
    // The cursor waited after the last character of a full row.
    if (cursor.point.column + 1 < size.columns) {
      ++cursor.point.column;
    } else {
      cursor.input_needs_wrap = true;
    }
  } else {
    cursor.input_needs_wrap = pending_wrap && cursor.point.column == size.columns - 1u;
  }
  size_t next = 1;
  if (active) {
    saved_primary_.point = {to_line(tracked[next].row), tracked[next].column};
    ++next;
  }
  if (track_selection) {
    selection_->start.point = {to_line(tracked[next].row), tracked[next].column};
    selection_->end.point = {to_line(tracked[next + 1].row), tracked[next + 1].column};
    int32_t topmost = primary_.topmost_line();
    if (selection_->start.point.line < topmost || selection_->end.point.line < topmost) selection_.reset();
  }
}

void Term::resize_alt(GridSize size) {
  CursorState& cursor = active_ == &alt_ ? cursor_ : saved_alt_;
  std::vector<Row> rows = alt_.take_rows();
  for (auto& row : rows) {
    if (size.columns < row.size() && row[size.columns - 1].has_flag(flags::kWideChar)) row[size.columns - 1] = Cell{};
    row.cells.resize(size.columns, Cell{});
    row.touched = size.columns;
    row.cells.back().flags &= static_cast<uint16_t>(~flags::kWrapline);
  }
  if (rows.size() > size.lines) {
    size_t drop = cursor.point.line >= size.lines ? static_cast<size_t>(cursor.point.line) + 1 - size.lines : 0;
    rows.erase(rows.begin(), rows.begin() + static_cast<ptrdiff_t>(drop));
    cursor.point.line -= static_cast<int32_t>(drop);
    rows.resize(size.lines);
  }
  while (rows.size() < size.lines) rows.push_back(blank_row(size.columns));
  alt_.replace(std::move(rows), size);
}

}  // namespace qz_terminal_core::term
