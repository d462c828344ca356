#include "qz_terminal_core/term/line_text.h"

#include "util/utf8.h"

namespace qz_terminal_core::term {

namespace {

bool is_spacer(const Cell& cell) {
  return cell.has_flag(flags::kWideCharSpacer) || cell.has_flag(flags::kLeadingWideCharSpacer);
}

void append_cell(LineText& out, const Row& row, const Cell& cell, Point p) {
  util::utf8::append(out.text, cell.c);
  if (const CellExtra* extra = row.extra(cell)) {
    for (char32_t z : extra->zerowidth) util::utf8::append(out.text, z);
  }
  out.positions.resize(out.text.size(), p);
}

}  // namespace

size_t LineText::byte_index_of(Point p) const {
  for (size_t i = 0; i < positions.size(); ++i) {
    if (positions[i] == p) return i;
  }
  return std::string::npos;
}

LineText collect_line_range(const Grid& grid, int32_t first, int32_t last, bool url_mode) {
  LineText out;
  const uint32_t columns = grid.columns();
  for (int32_t line = first; line <= last; ++line) {
    const Row& row = grid.row(line);
    uint32_t from = 0;
    uint32_t to = columns;
    if (url_mode) {
      bool after_hard_break = line > first && !grid.row(line - 1).wrapped();
      if (after_hard_break) {
        while (from < to && row[from].c == U' ' && !is_spacer(row[from])) ++from;
      }
      if (line < last && !row.wrapped()) {
        while (to > from && row[to - 1].c == U' ') --to;
      }
    }
    for (uint32_t col = from; col < to; ++col) {
      const Cell& cell = row[col];
      if (is_spacer(cell)) continue;
      append_cell(out, row, cell, Point{line, col});
    }
  }
  return out;
}

void trim_trailing_whitespace(std::string& text) {
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!util::utf8::is_whitespace(util::utf8::decode(std::string_view(text).substr(start)).scalar)) break;
    text.resize(start);
  }
}

}  // namespace qz_terminal_core::term
