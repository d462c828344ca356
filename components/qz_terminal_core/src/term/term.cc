#include "qz_terminal_core/term/term.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "char_width.h"
#include "csi_params.h"
#include "parser.h"
#include "util/utf8.h"

namespace qz_terminal_core::term {

namespace {

constexpr size_t kMaxZeroWidthPerCell = 16;

// DEC special graphics for bytes 0x5F to 0x7E.
constexpr char32_t kLineDrawing[] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

size_t max_string_bytes(const Config& config) {
  // Room for a base64 clipboard payload of the allowed size.
  return std::max<size_t>(64 * 1024, config.max_clipboard_store_bytes / 3 * 4 + 64);
}

Config sanitized(Config config) {
  config.scrolling_history = std::min(config.scrolling_history, kMaxScrollingHistory);
  return config;
}

}  // namespace

uint16_t WindowSize::pixel_width() const {
  uint32_t w = uint32_t{columns} * cell_width;
  return w > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(w);
}

uint16_t WindowSize::pixel_height() const {
  uint32_t h = uint32_t{lines} * cell_height;
  return h > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(h);
}

Term::Term(const Config& config, GridSize size, EventListener& listener)
    : config_(sanitized(config)),
      listener_(listener),
      parser_(std::make_unique<Parser>(max_string_bytes(config_))),
      primary_(size, config_.scrolling_history),
      alt_(size, 0),
      active_(&primary_),
      scroll_bottom_(size.lines) {
  tabs_.assign(size.columns, false);
  for (size_t i = 8; i < tabs_.size(); i += 8) tabs_[i] = true;
  std::string_view chars = config_.semantic_escape_chars;
  while (!chars.empty()) {
    auto d = util::utf8::decode(chars);
    semantic_chars_.push_back(d.scalar);
    chars.remove_prefix(d.length);
  }
  if (config_.default_cursor_style.blinking) mode_ |= mode::kBlinkingCursor;
}

Term::~Term() = default;

void Term::advance(std::string_view bytes) {
  parser_->advance(*this, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

Cell Term::blank_cell() const {
  Cell blank;
  blank.bg = cursor_.tmpl.bg;
  return blank;
}

void Term::invalidate_selection_on(int32_t line) {
  if (!selection_) return;
  int32_t a = selection_->start.point.line;
  int32_t b = selection_->end.point.line;
  if (line >= std::min(a, b) && line <= std::max(a, b)) selection_.reset();
}

// ---------------------------------------------------------------- printing

namespace {

// Overwriting half of a wide character clears its other half.
void fix_wide_overlap(Row& row, size_t column, size_t width, const Cell& blank) {
  size_t columns = row.size();
  row.touch(column + width + 1);
  if (column > 0 && row[column].has_flag(flags::kWideCharSpacer)) {
    Cell& wide = row[column - 1];
    wide.c = U' ';
    wide.flags &= static_cast<uint16_t>(~flags::kWideChar);
  }
  size_t last = column + width - 1;
  if (last + 1 < columns && row[last].has_flag(flags::kWideChar)) {
    Cell& spacer = row[last + 1];
    spacer = blank;
  }
}

}  // namespace

void Term::wrapline() {
  if (!(mode_ & mode::kLineWrap)) return;
  Row& row = active_->row(cursor_.point.line);
  row.touch(row.size());
  row.cells.back().flags |= flags::kWrapline;
  linefeed();
  cursor_.point.column = 0;
  cursor_.input_needs_wrap = false;
}

void Term::print(char32_t c) {
  if (cursor_.charsets.line_drawing[cursor_.charsets.active] && c >= 0x5F && c <= 0x7E) c = kLineDrawing[c - 0x5F];
  int width = char_width(c);
  if (width == 0) {
    Point p = cursor_.point;
    if (!cursor_.input_needs_wrap) {
      if (p.column == 0) return;
      --p.column;
      if (p.column > 0 && active_->cell(p).has_flag(flags::kWideCharSpacer)) --p.column;
    }
    Row& row = active_->row(p.line);
    row.touch(p.column + 1);
    CellExtra& extra = row.own_extra(row[p.column]);
    if (extra.zerowidth.size() < kMaxZeroWidthPerCell) extra.zerowidth.push_back(c);
    return;
  }
  last_printed_ = c;
  write_cell(c, width);
}

void Term::write_cell(char32_t c, int width) {
  if (cursor_.input_needs_wrap) wrapline();
  const uint16_t columns = active_->columns();
  if (width == 2) {
    if (columns < 2) return;
    if (cursor_.point.column + 1 >= columns) {
      if (!(mode_ & mode::kLineWrap)) return;
      Row& row = active_->row(cursor_.point.line);
      Cell spacer = blank_cell();
      spacer.flags = flags::kLeadingWideCharSpacer;
      fix_wide_overlap(row, columns - 1, 1, blank_cell());
      row.touch(columns);
      row[columns - 1] = spacer;
      wrapline();
    }
  }
  invalidate_selection_on(cursor_.point.line);
  Row& row = active_->row(cursor_.point.line);
  size_t column = cursor_.point.column;
  row.touch(mode_ & mode::kInsert ? row.size() : column + static_cast<size_t>(width));
  if (mode_ & mode::kInsert) {
    size_t w = static_cast<size_t>(width);
    if (column + w < columns) {
      std::move_backward(row.cells.begin() + static_cast<ptrdiff_t>(column),
                         row.cells.end() - static_cast<ptrdiff_t>(w), row.cells.end());
    }
  }
  fix_wide_overlap(row, column, static_cast<size_t>(width), blank_cell());
  Cell cell = cursor_.tmpl;
  cell.c = c;
  cell.extra = cursor_.tmpl_extra.empty() ? 0 : row.add_extra(cursor_.tmpl_extra);
  if (width == 2) {
    cell.flags |= flags::kWideChar;
    row[column] = cell;
    Cell spacer = cell;
    spacer.c = U' ';
    spacer.flags = static_cast<uint16_t>((cell.flags & ~flags::kWideChar) | flags::kWideCharSpacer);
    row[column + 1] = spacer;
  } else {
    row[column] = cell;
  }
  if (column + static_cast<size_t>(width) < columns) {
    cursor_.point.column = static_cast<uint32_t>(column + static_cast<size_t>(width));
  } else {
    cursor_.point.column = columns - 1;
    cursor_.input_needs_wrap = (mode_ & mode::kLineWrap) != 0;
  }
}

void Term::print_ascii(const char* text, size_t length) {
  if (cursor_.charsets.line_drawing[cursor_.charsets.active] || (mode_ & (mode::kInsert)) ||
      !(mode_ & mode::kLineWrap)) {
    for (size_t i = 0; i < length; ++i) print(static_cast<unsigned char>(text[i]));
    return;
  }
  last_printed_ = static_cast<unsigned char>(text[length - 1]);
  const uint16_t columns = active_->columns();
  while (length > 0) {
    if (cursor_.input_needs_wrap) wrapline();
    invalidate_selection_on(cursor_.point.line);
    Row& row = active_->row(cursor_.point.line);
    size_t column = cursor_.point.column;
    size_t count = std::min<size_t>(length, columns - column);
    fix_wide_overlap(row, column, count, blank_cell());
    row.touch(column + count);
    Cell cell = cursor_.tmpl;
    cell.extra = cursor_.tmpl_extra.empty() ? 0 : row.add_extra(cursor_.tmpl_extra);
    Cell* out = row.cells.data() + column;
    for (size_t i = 0; i < count; ++i) {
      cell.c = static_cast<unsigned char>(text[i]);
      std::memcpy(out + i, &cell, sizeof(Cell));
    }
    text += count;
    length -= count;
    column += count;
    if (column >= columns) {
      cursor_.point.column = columns - 1;
      cursor_.input_needs_wrap = true;
    } else {
      cursor_.point.column = static_cast<uint32_t>(column);
    }
  }
}

// ---------------------------------------------------------------- movement

void Term::on_history_push(size_t count) {
  if (count == 0) return;
  if (selection_) {
    int32_t top = active_->topmost_line();
    selection_->start.point.line -= static_cast<int32_t>(count);
    selection_->end.point.line -= static_cast<int32_t>(count);
    if (std::min(selection_->start.point.line, selection_->end.point.line) < top) selection_.reset();
  }
  if (display_offset_ > 0) display_offset_ = std::min(display_offset_ + count, active_->history_size());
}

void Term::scroll_up_region(size_t count) {
  bool full = scroll_top_ == 0 && scroll_bottom_ == active_->screen_lines();
  size_t pushed = active_->scroll_up(scroll_top_, scroll_bottom_, count, blank_cell(), active_ == &primary_);
  if (pushed > 0) {
    on_history_push(pushed);
  } else if (selection_) {
    if (full) {
      selection_.reset();
    } else {
      for (int32_t l = scroll_top_; l < scroll_bottom_ && selection_; ++l) invalidate_selection_on(l);
    }
  }
}

void Term::scroll_down_region(size_t count) {
  for (int32_t l = scroll_top_; l < scroll_bottom_ && selection_; ++l) invalidate_selection_on(l);
  active_->scroll_down(scroll_top_, scroll_bottom_, count, blank_cell());
}

void Term::linefeed() {
  cursor_.input_needs_wrap = false;
  int32_t next = cursor_.point.line + 1;
  if (next == scroll_bottom_) {
    scroll_up_region(1);
  } else if (next < active_->screen_lines()) {
    cursor_.point.line = next;
  }
}

void Term::reverse_index() {
  cursor_.input_needs_wrap = false;
  if (cursor_.point.line == scroll_top_) {
    scroll_down_region(1);
  } else if (cursor_.point.line > 0) {
    --cursor_.point.line;
  }
}

void Term::carriage_return() {
  cursor_.point.column = 0;
  cursor_.input_needs_wrap = false;
}

void Term::goto_line(int32_t line) {
  int32_t top = 0;
  int32_t bottom = active_->screen_lines() - 1;
  if (mode_ & mode::kOrigin) {
    line += scroll_top_;
    top = scroll_top_;
    bottom = scroll_bottom_ - 1;
  }
  cursor_.point.line = std::clamp(line, top, bottom);
  cursor_.input_needs_wrap = false;
}

void Term::goto_column(int32_t column) {
  cursor_.point.column = static_cast<uint32_t>(std::clamp(column, 0, active_->columns() - 1));
  cursor_.input_needs_wrap = false;
}

void Term::goto_point(int32_t line, int32_t column) {
  goto_line(line);
  goto_column(column);
}

void Term::put_tab(int count) {
  const uint32_t last = active_->columns() - 1u;
  while (count-- > 0 && cursor_.point.column < last) {
    do {
      ++cursor_.point.column;
    } while (cursor_.point.column < last && !tabs_[cursor_.point.column]);
  }
}

void Term::move_backward_tabs(int count) {
  while (count-- > 0 && cursor_.point.column > 0) {
    do {
      --cursor_.point.column;
    } while (cursor_.point.column > 0 && !tabs_[cursor_.point.column]);
  }
  cursor_.input_needs_wrap = false;
}

// ---------------------------------------------------------------- erasing

void Term::clear_line_range(int32_t line, uint32_t from, uint32_t to) {
  Row& row = active_->row(line);
  to = std::min<uint32_t>(to, static_cast<uint32_t>(row.size()));
  if (from >= to) return;
  invalidate_selection_on(line);
  Cell blank = blank_cell();
  fix_wide_overlap(row, from, to - from, blank);
  if (!blank.same_visible(Cell{})) row.touch(to);
  std::fill(row.cells.begin() + from, row.cells.begin() + to, blank);
}

void Term::clear_screen(int which) {
  const uint32_t columns = active_->columns();
  const int32_t lines = active_->screen_lines();
  Point c = cursor_.point;
  switch (which) {
    case 0:
      clear_line_range(c.line, c.column, columns);
      for (int32_t l = c.line + 1; l < lines; ++l) clear_line_range(l, 0, columns);
      break;
    case 1:
      for (int32_t l = 0; l < c.line; ++l) clear_line_range(l, 0, columns);
      clear_line_range(c.line, 0, c.column + 1);
      break;
    case 2:
      for (int32_t l = 0; l < lines; ++l) clear_line_range(l, 0, columns);
      break;
    case 3:
      if (active_ == &primary_ && primary_.history_size() > 0) {
        primary_.clear_history();
        display_offset_ = 0;
        selection_.reset();
        ++layout_epoch_;
      }
      break;
    default:
      break;
  }
}

void Term::clear_line(int which) {
  Point c = cursor_.point;
  switch (which) {
    case 0:
      clear_line_range(c.line, c.column, active_->columns());
      break;
    case 1:
      clear_line_range(c.line, 0, c.column + 1);
      break;
    case 2:
      clear_line_range(c.line, 0, active_->columns());
      break;
    default:
      break;
  }
}

void Term::insert_blank(size_t count) {
  cursor_.input_needs_wrap = false;
  Row& row = active_->row(cursor_.point.line);
  size_t column = cursor_.point.column;
  count = std::min(count, row.size() - column);
  invalidate_selection_on(cursor_.point.line);
  fix_wide_overlap(row, column, 1, blank_cell());
  row.touch(row.size());
  std::move_backward(row.cells.begin() + static_cast<ptrdiff_t>(column),
                     row.cells.end() - static_cast<ptrdiff_t>(count), row.cells.end());
  std::fill_n(row.cells.begin() + static_cast<ptrdiff_t>(column), count, blank_cell());
  // A wide character pushed half off the edge loses its left half too.
  Cell& last = row.cells.back();
  if (last.has_flag(flags::kWideChar)) last = blank_cell();
}

void Term::delete_chars(size_t count) {
  cursor_.input_needs_wrap = false;
  Row& row = active_->row(cursor_.point.line);
  size_t column = cursor_.point.column;
  count = std::min(count, row.size() - column);
  invalidate_selection_on(cursor_.point.line);
  fix_wide_overlap(row, column, count, blank_cell());
  row.touch(row.size());
  std::move(row.cells.begin() + static_cast<ptrdiff_t>(column + count), row.cells.end(),
            row.cells.begin() + static_cast<ptrdiff_t>(column));
  std::fill(row.cells.end() - static_cast<ptrdiff_t>(count), row.cells.end(), blank_cell());
}

void Term::erase_chars(size_t count) {
  cursor_.input_needs_wrap = false;
  uint32_t from = cursor_.point.column;
  clear_line_range(cursor_.point.line, from, static_cast<uint32_t>(std::min<size_t>(from + count, active_->columns())));
}

void Term::insert_lines(size_t count) {
  int32_t line = cursor_.point.line;
  if (line < scroll_top_ || line >= scroll_bottom_) return;
  for (int32_t l = line; l < scroll_bottom_ && selection_; ++l) invalidate_selection_on(l);
  active_->scroll_down(static_cast<uint16_t>(line), scroll_bottom_, count, blank_cell());
  carriage_return();
}

void Term::delete_lines(size_t count) {
  int32_t line = cursor_.point.line;
  if (line < scroll_top_ || line >= scroll_bottom_) return;
  for (int32_t l = line; l < scroll_bottom_ && selection_; ++l) invalidate_selection_on(l);
  active_->scroll_up(static_cast<uint16_t>(line), scroll_bottom_, count, blank_cell(), false);
  carriage_return();
}

// ---------------------------------------------------------------- state

void Term::save_cursor() { (active_ == &primary_ ? saved_primary_ : saved_alt_) = cursor_; }

void Term::restore_cursor() {
  cursor_ = active_ == &primary_ ? saved_primary_ : saved_alt_;
  cursor_.point.line = std::clamp<int32_t>(cursor_.point.line, 0, active_->screen_lines() - 1);
  cursor_.point.column = std::min<uint32_t>(cursor_.point.column, active_->columns() - 1u);
  if (cursor_.origin) {
    mode_ |= mode::kOrigin;
  } else {
    mode_ &= ~mode::kOrigin;
  }
}

void Term::swap_alt(bool keep_cursor, bool clear) {
  bool to_alt = active_ == &primary_;
  if (to_alt) {
    if (keep_cursor) save_cursor();
    CursorState carried = cursor_;
    active_ = &alt_;
    cursor_ = carried;
    mode_ |= mode::kAltScreen;
    if (clear) {
      for (int32_t l = 0; l < alt_.screen_lines(); ++l) alt_.row(l).reset(alt_.columns(), blank_cell());
    }
  } else {
    CursorState carried = cursor_;
    active_ = &primary_;
    cursor_ = carried;
    mode_ &= ~mode::kAltScreen;
    if (keep_cursor) restore_cursor();
  }
  cursor_.point.line = std::min<int32_t>(cursor_.point.line, active_->screen_lines() - 1);
  selection_.reset();
  display_offset_ = 0;
  ++layout_epoch_;
}

void Term::reset_state() {
  if (active_ != &primary_) swap_alt(false, false);
  GridSize size{primary_.columns(), primary_.screen_lines()};
  primary_ = Grid(size, config_.scrolling_history);
  alt_ = Grid(size, 0);
  active_ = &primary_;
  cursor_ = CursorState{};
  saved_primary_ = CursorState{};
  saved_alt_ = CursorState{};
  cursor_style_.reset();
  mode_ = mode::kDefault;
  if (config_.default_cursor_style.blinking) mode_ |= mode::kBlinkingCursor;
  scroll_top_ = 0;
  scroll_bottom_ = size.lines;
  tabs_.assign(size.columns, false);
  for (size_t i = 8; i < tabs_.size(); i += 8) tabs_[i] = true;
  colors_.fill(std::nullopt);
  selection_.reset();
  display_offset_ = 0;
  title_stack_.clear();
  ++layout_epoch_;
  listener_.send_event(event::ResetTitle{});
}

void Term::set_scrolling_region(int top, int bottom) {
  int lines = active_->screen_lines();
  top = std::max(top, 1);
  bottom = bottom == 0 ? lines : std::min(bottom, lines);
  if (top >= bottom) return;
  scroll_top_ = static_cast<uint16_t>(top - 1);
  scroll_bottom_ = static_cast<uint16_t>(bottom);
  goto_point(0, 0);
}

void Term::scroll_display(Scroll scroll) {
  size_t history = active_->history_size();
  switch (scroll.kind) {
    case Scroll::Kind::Delta: {
      int64_t next = static_cast<int64_t>(display_offset_) + scroll.lines;
      display_offset_ = static_cast<size_t>(std::clamp<int64_t>(next, 0, static_cast<int64_t>(history)));
      break;
    }
    case Scroll::Kind::Top:
      display_offset_ = history;
      break;
    case Scroll::Kind::Bottom:
      display_offset_ = 0;
      break;
    case Scroll::Kind::PageUp:
      scroll_display(Scroll::delta(active_->screen_lines()));
      break;
    case Scroll::Kind::PageDown:
      scroll_display(Scroll::delta(-static_cast<int32_t>(active_->screen_lines())));
      break;
  }
}

void Term::clamp_display_offset() { display_offset_ = std::min(display_offset_, active_->history_size()); }

void Term::reply(std::string text) { listener_.send_event(event::PtyWrite{std::move(text)}); }

// ---------------------------------------------------------------- controls

void Term::execute(uint8_t byte) {
  switch (byte) {
    case 0x07:
      listener_.send_event(event::Bell{});
      break;
    case 0x08:
      cursor_.input_needs_wrap = false;
      if (cursor_.point.column > 0) --cursor_.point.column;
      break;
    case 0x09:
      put_tab(1);
      break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      linefeed();
      if (mode_ & mode::kLineFeedNewLine) carriage_return();
      break;
    case 0x0D:
      carriage_return();
      break;
    case 0x0E:
      cursor_.charsets.active = 1;
      break;
    case 0x0F:
      cursor_.charsets.active = 0;
      break;
    default:
      break;
  }
}

void Term::esc_dispatch(std::string_view intermediates, uint8_t final_byte) {
  if (intermediates.empty()) {
    switch (final_byte) {
      case '7':
        save_cursor();
        break;
      case '8':
        restore_cursor();
        break;
      case 'D':
        linefeed();
        break;
      case 'E':
        linefeed();
        carriage_return();
        break;
      case 'H':
        if (cursor_.point.column < tabs_.size()) tabs_[cursor_.point.column] = true;
        break;
      case 'M':
        reverse_index();
        break;
      case 'c':
        reset_state();
        break;
      case '=':
        mode_ |= mode::kAppKeypad;
        break;
      case '>':
        mode_ &= ~mode::kAppKeypad;
        break;
      case 'Z':
        reply("\x1b[?62;22c");
        break;
      default:
        break;
    }
    return;
  }
  char first = intermediates[0];
  if ((first == '(' || first == ')' || first == '*' || first == '+') && intermediates.size() == 1) {
    size_t slot = static_cast<size_t>(first == '(' ? 0 : first == ')' ? 1 : first == '*' ? 2 : 3);
    cursor_.charsets.line_drawing[slot] = final_byte == '0';
    return;
  }
  if (first == '#' && final_byte == '8') {
    Cell e = Cell{};
    e.c = U'E';
    for (int32_t l = 0; l < active_->screen_lines(); ++l) active_->row(l).reset(active_->columns(), e);
    selection_.reset();
  }
}

}  // namespace qz_terminal_core::term
