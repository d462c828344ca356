// The snapshot the view renders, pointer to grid mapping, selection by
// mouse, hover, and search.

#include <cmath>

#include "qz_terminal_core/term/line_text.h"
#include "qz_terminal_core/term/search.h"
#include "qz_terminal_core/terminal.h"
#include "util/log.h"
#include "util/utf8.h"

namespace qz_terminal_core {

using term::Point;
using term::Side;

namespace {

constexpr size_t kSearchRowsPerLock = 2000;

std::string_view shape_name(term::CursorShape s) {
  switch (s) {
    case term::CursorShape::Block: return "Block";
    case term::CursorShape::Underline: return "Underline";
    case term::CursorShape::Beam: return "Beam";
    case term::CursorShape::HollowBlock: return "HollowBlock";
    case term::CursorShape::Hidden: return "Hidden";
  }
  return "Block";
}

// One string per grid line of the snapshot, trailing white space removed.
std::vector<std::string> content_lines(const std::vector<IndexedCell>& cells) {
  std::vector<std::string> lines;
  int32_t current = INT32_MIN;
  for (const auto& c : cells) {
    if (c.point.line != current) {
      if (current != INT32_MIN) term::trim_trailing_whitespace(lines.back());
      lines.emplace_back();
      current = c.point.line;
    }
    if (c.cell.has_flag(term::flags::kWideCharSpacer) || c.cell.has_flag(term::flags::kLeadingWideCharSpacer)) continue;
    util::utf8::append(lines.back(), c.cell.c);
    if (c.extra) {
      for (char32_t z : c.extra->zerowidth) util::utf8::append(lines.back(), z);
    }
  }
  if (!lines.empty()) term::trim_trailing_whitespace(lines.back());
  return lines;
}

}  // namespace

void Terminal::sync() {
  TerminalContent next;
  std::vector<std::string> lines;
  uint64_t grid_lines = 0;
  {
    std::lock_guard lock(term_->mutex);
    const term::Term& t = term_->term;
    const term::Grid& grid = t.grid();
    const uint16_t screen_lines = t.screen_lines();
    const uint16_t columns = t.columns();
    next.display_offset = t.display_offset();
    next.mode = t.mode();
    Point cursor = t.cursor_point();
    cursor.line = std::clamp<int32_t>(cursor.line, 0, screen_lines - 1);
    cursor.column = std::min<uint32_t>(cursor.column, columns - 1u);
    bool show = (next.mode & term::mode::kShowCursor) != 0;
    if (cursor_debug_enabled() &&
        (cursor != last_content_.cursor.point || ((last_content_.mode & term::mode::kShowCursor) != 0) != show)) {
      QZ_LOG_TARGET(util::log::Level::Info, "qz_terminal_core::cursor_sync",
                    "prev=({},{}) new=({},{}) show_cursor={} alt_screen={} vi={} shape={} screen_lines={} columns={}",
                    last_content_.cursor.point.line, last_content_.cursor.point.column, cursor.line, cursor.column,
                    show, (next.mode & term::mode::kAltScreen) != 0, false, shape_name(t.cursor_style().shape),
                    screen_lines, columns);
    }
    if (cursor.column > 0 && grid.cell(cursor).has_flag(term::flags::kWideCharSpacer)) --cursor.column;
    next.cursor.point = cursor;
    next.cursor.shape = show ? t.cursor_style().shape : term::CursorShape::Hidden;
    next.cursor.c = grid.cell(cursor).c;
    if (auto range = t.selection_range()) {
      next.selection = range;
      next.selection_text = t.selection_to_string();
    }
    int32_t rows = std::min<int32_t>(
        {static_cast<int32_t>(std::floor(last_bounds_.height / last_bounds_.line_height)), screen_lines, kMaxLines});
    rows = std::max(rows, 0);
    next.cells.reserve(static_cast<size_t>(rows) * columns);
    for (int32_t row = 0; row < rows; ++row) {
      int32_t line = row - static_cast<int32_t>(next.display_offset);
      const term::Row& r = grid.row(line);
      for (uint32_t col = 0; col < columns; ++col) {
        const term::Cell& cell = r[col];
        const term::CellExtra* extra = r.extra(cell);
        next.cells.push_back({{line, col}, cell, extra ? std::optional(*extra) : std::nullopt});
      }
    }
    grid_lines = grid.total_lines();
    next.scrolled_to_bottom = next.display_offset == 0;
    next.scrolled_to_top = next.display_offset + screen_lines >= grid.total_lines();
  }
  const TerminalContent& prev = last_content_;
  bool cells_same = prev.cells.size() == next.cells.size() && prev.mode == next.mode &&
                    prev.display_offset == next.display_offset && prev.cells == next.cells;
  next.cells_generation = prev.cells_generation + (cells_same ? 0 : 1);
  if (!cells_same) {
    lines = content_lines(next.cells);
    if (content_generation_ != UINT64_MAX) ++content_generation_;
    std::lock_guard lock(recent_mutex_);
    recent_lines_.replace_lines(content_generation_, grid_lines, std::move(lines));
  }
  next.selection_generation = prev.selection_generation + (prev.selection != next.selection ? 1 : 0);
  next.cursor_generation =
      prev.cursor_generation +
      (prev.cursor.point != next.cursor.point || prev.cursor.shape != next.cursor.shape ? 1 : 0);
  next.hover_generation = prev.hover_generation;
  next.bounds = prev.bounds;
  last_content_ = std::move(next);
}

std::string Terminal::get_content() const {
  std::vector<std::string> lines = content_lines(last_content_.cells);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::optional<GridPointAndSide> Terminal::event_to_grid_and_side(float x, float y) const {
  const TerminalBounds& b = last_bounds_;
  if (x < b.origin_x || x >= b.origin_x + b.width || y < b.origin_y || y >= b.origin_y + b.height) return std::nullopt;
  float columns_f = std::floor(b.width / b.cell_width);
  float rows_f = std::floor(b.height / b.line_height);
  if (!(columns_f >= 1) || !(rows_f >= 1)) return std::nullopt;
  auto columns = static_cast<int64_t>(std::min<float>(columns_f, kMaxColumns));
  auto rows = static_cast<int64_t>(std::min<float>(rows_f, kMaxLines));
  float rx = std::max(x - b.origin_x, 0.0f);
  float ry = std::max(y - b.origin_y, 0.0f);
  auto raw_column = static_cast<int64_t>(std::floor(rx / b.cell_width));
  bool limited = raw_column > columns - 1;
  int64_t column = std::min(raw_column, columns - 1);
  auto offset = static_cast<int64_t>(last_content_.display_offset);
  int64_t line = static_cast<int64_t>(std::floor(ry / b.line_height)) - offset;
  int64_t last_row = rows - 1 - offset;
  if (line > last_row) return GridPointAndSide{{static_cast<int32_t>(last_row), static_cast<uint32_t>(column)}, Side::Right};
  bool right = limited || std::fmod(rx, b.cell_width) > b.cell_width / 2;
  return GridPointAndSide{{static_cast<int32_t>(line), static_cast<uint32_t>(column)}, right ? Side::Right : Side::Left};
}

GridPointAndSide Terminal::clamped_grid_point(float x, float y) const {
  const TerminalBounds& b = last_bounds_;
  auto columns = static_cast<int64_t>(std::clamp<float>(std::floor(b.width / b.cell_width), 1, kMaxColumns));
  auto rows = static_cast<int64_t>(std::clamp<float>(std::floor(b.height / b.line_height), 1, kMaxLines));
  auto offset = static_cast<int64_t>(last_content_.display_offset);
  float rx = x - b.origin_x;
  float ry = y - b.origin_y;
  int64_t raw_column = static_cast<int64_t>(std::floor(rx / b.cell_width));
  int64_t raw_row = static_cast<int64_t>(std::floor(ry / b.line_height));
  int64_t column = std::clamp<int64_t>(raw_column, 0, columns - 1);
  int64_t row = std::clamp<int64_t>(raw_row, 0, rows - 1);
  bool left = ry < 0 || raw_row < 0 ||
              (raw_row < rows && raw_column >= 0 && raw_column < columns && std::fmod(rx, b.cell_width) <= b.cell_width / 2);
  return {{static_cast<int32_t>(row - offset), static_cast<uint32_t>(column)}, left ? Side::Left : Side::Right};
}

void Terminal::mouse_down(const PointerEvent& event, TerminalHost& host) {
  auto hit = event_to_grid_and_side(event.x, event.y);
  if (!hit) return;
  if (event.button == mappings::MouseButton::Left && event.modifiers.platform && event.click_count < 2) {
    if (auto target = detect_navigation_target(hit->point.column, hit->point.line)) {
      pending_navigation_ = std::move(target);
      return;
    }
  }
  if (!event.modifiers.shift) {
    auto bytes = mappings::encode_mouse_event({mappings::MouseEvent::Kind::Press, event.button}, hit->point.column,
                                              hit->point.line, {false, event.modifiers.alt, event.modifiers.control},
                                              mode());
    if (bytes) {
      write_to_pty(std::move(*bytes));
      return;
    }
  }
  uint32_t count = std::clamp<uint32_t>(event.click_count, 1, 3);
  last_click_ = Click{std::chrono::steady_clock::now(), hit->point, count};
  {
    std::lock_guard lock(term_->mutex);
    term::Term& t = term_->term;
    if (count == 1 && event.modifiers.shift && t.selection()) {
      t.update_selection(hit->point, hit->side);
    } else {
      auto type = count == 1 ? term::SelectionType::Simple
                             : count == 2 ? term::SelectionType::Semantic : term::SelectionType::Lines;
      t.start_selection(type, hit->point, hit->side);
      if (count > 1) t.update_selection(hit->point, Side::Right);
    }
  }
  selecting_ = true;
  last_selection_point_ = hit->point;
  ++last_content_.selection_generation;
  host.emit(terminal_event::SelectionsChanged{});
  host.notify();
}

void Terminal::mouse_drag(const PointerEvent& event, const TerminalBounds& element, TerminalHost& host) {
  GridPointAndSide hit = clamped_grid_point(event.x, event.y);
  if (!event.modifiers.shift && event.held) {
    auto bytes = mappings::encode_mouse_event({mappings::MouseEvent::Kind::Drag, *event.held}, hit.point.column,
                                              hit.point.line, {false, event.modifiers.alt, event.modifiers.control},
                                              mode());
    if (bytes) {
      write_to_pty(std::move(*bytes));
      return;
    }
  }
  if (!selecting_) return;
  float above = element.origin_y - event.y;
  float below = event.y - (element.origin_y + element.height);
  float d = above > 0 ? above : below > 0 ? below : 0;
  int32_t lines = d > 0 ? static_cast<int32_t>(std::ceil(std::min(std::pow(d, 1.1f) / 100.0f, 3.0f))) : 0;
  {
    std::lock_guard lock(term_->mutex);
    term::Term& t = term_->term;
    if (lines > 0) t.scroll_display(term::Scroll::delta(above > 0 ? lines : -lines));
    if (t.selection()) t.update_selection(hit.point, hit.side);
    last_content_.display_offset = t.display_offset();
  }
  last_selection_point_ = hit.point;
  ++last_content_.selection_generation;
  host.notify();
}

void Terminal::mouse_up(const PointerEvent& event, TerminalHost& host) {
  auto hit = event_to_grid_and_side(event.x, event.y);
  if (!event.modifiers.shift && !pending_navigation_ && hit) {
    auto bytes = mappings::encode_mouse_event({mappings::MouseEvent::Kind::Release, event.button}, hit->point.column,
                                              hit->point.line, {false, event.modifiers.alt, event.modifiers.control},
                                              mode());
    if (bytes) {
      write_to_pty(std::move(*bytes));
      return;
    }
  }
  auto pending = std::exchange(pending_navigation_, std::nullopt);
  if (pending && hit) {
    auto released = detect_navigation_target(hit->point.column, hit->point.line);
    if (released && *released == *pending) {
      if (may_open(*pending, options_.workspace_root)) {
        host.emit(terminal_event::Open{std::move(*pending)});
      } else {
        QZ_INFO("not opening terminal link {:?}: outside the allowed schemes or the workspace", pending->text);
      }
    }
  }
  selecting_ = false;
  host.emit(terminal_event::SelectionsChanged{});
}

void Terminal::mouse_move(const PointerEvent& event, TerminalHost& host) {
  auto drop_hover = [&] {
    if (hovered_) {
      hovered_.reset();
      ++hover_generation_;
      last_content_.hover_generation = hover_generation_;
      host.notify();
    }
  };
  auto hit = event_to_grid_and_side(event.x, event.y);
  if (!hit) {
    drop_hover();
    last_hover_check_.reset();
    return;
  }
  auto now = std::chrono::steady_clock::now();
  if (last_hover_check_) {
    const HoverCheck& last = *last_hover_check_;
    bool moved = std::abs(event.x - last.x) + std::abs(event.y - last.y) > 5.0f;
    bool stale = now - last.at > std::chrono::milliseconds(100);
    if (last.cell == hit->point && !moved && !stale) return;
  }
  last_hover_check_ = HoverCheck{event.x, event.y, now, hit->point};
  std::optional<HyperlinkMatch> link;
  {
    std::lock_guard lock(term_->mutex);
    link = find_from_grid_point(term_->term, hit->point, *regex_searches_);
  }
  if (!link) {
    drop_hover();
    return;
  }
  if (!hovered_ || hovered_->text != link->text || hovered_->start != link->start || hovered_->end != link->end) {
    hovered_ = HoveredLink{link->text, link->start, link->end, hover_generation_};
    ++hover_generation_;
    last_content_.hover_generation = hover_generation_;
    host.notify();
  }
}

void Terminal::clear_selection(TerminalHost& host) {
  {
    std::lock_guard lock(term_->mutex);
    term_->term.clear_selection();
  }
  ++last_content_.selection_generation;
  host.emit(terminal_event::SelectionsChanged{});
  host.notify();
}

void Terminal::scroll_to_bottom() {
  std::lock_guard lock(term_->mutex);
  term_->term.scroll_display(term::Scroll::bottom());
}

std::vector<term::SelectionRange> Terminal::find_matches(const std::shared_ptr<SharedTerm>& shared, term::Regex regex,
                                                         const std::atomic<bool>* cancelled) {
  term::GridSearch search(std::move(regex));
  while (true) {
    if (cancelled && cancelled->load()) return {};
    std::lock_guard lock(shared->mutex);
    if (search.step(shared->term, kSearchRowsPerLock)) return search.matches(shared->term);
  }
}

void Terminal::activate_match(size_t index) {
  if (index >= matches_.size()) return;
  const term::SelectionRange& m = matches_[index];
  std::lock_guard lock(term_->mutex);
  term::Term& t = term_->term;
  int32_t offset = static_cast<int32_t>(t.display_offset());
  int32_t top = -offset;
  int32_t bottom = top + t.screen_lines() - 1;
  if (m.start.line < top || m.start.line > bottom) {
    // Bring the match's first line into view, near the top.
    t.scroll_display(term::Scroll::bottom());
    t.scroll_display(term::Scroll::delta(std::max(0, -m.start.line)));
  }
  t.start_selection(term::SelectionType::Simple, m.start, Side::Left);
  t.update_selection(m.end, Side::Right);
  ++last_content_.selection_generation;
}

}  // namespace qz_terminal_core
