// Recent output as plain lines and the styled excerpt of the screen.

#include <algorithm>

#include "qz_terminal_core/mappings/colors.h"
#include "qz_terminal_core/term/line_text.h"
#include "qz_terminal_core/terminal.h"
#include "qz_terminal_core/theme_compat.h"
#include "util/utf8.h"

namespace qz_terminal_core {

namespace {
constexpr int32_t kMaxRowsPerLine = 64;
}

void Terminal::refresh_recent_lines_if_needed() {
  const uint64_t counter = content_generation_;
  {
    std::lock_guard lock(recent_mutex_);
    if (recent_lines_.stamp() == counter) return;
  }
  std::vector<std::string> retained;
  uint64_t grid_lines = 0;
  {
    std::lock_guard lock(term_->mutex);
    const term::Term& t = term_->term;
    const term::Grid& grid = t.grid();
    grid_lines = grid.total_lines();
    int32_t line = grid.bottommost_line();
    while (line >= grid.topmost_line() && retained.size() < RecentTerminalLines::kCapacity) {
      // The newest rows of a very long line are enough for a line cache.
      int32_t first = t.line_search_left(line, kMaxRowsPerLine - 1);
      std::string text = term::collect_line_range(grid, first, line, false).text;
      term::trim_trailing_whitespace(text);
      if (!text.empty()) retained.push_back(std::move(text));
      line = first - 1;
    }
  }
  std::reverse(retained.begin(), retained.end());
  std::lock_guard lock(recent_mutex_);
  if (recent_lines_.stamp() == counter) return;
  recent_lines_.replace_lines(counter, grid_lines, std::move(retained));
}

RecentLinesSnapshot Terminal::recent_non_empty_lines(size_t n) {
  refresh_recent_lines_if_needed();
  std::lock_guard lock(recent_mutex_);
  return recent_lines_.snapshot(n);
}

std::vector<StyledLine> Terminal::last_n_styled_lines(size_t n) const {
  std::vector<StyledLine> lines;
  if (n == 0) return lines;
  const Palette& palette = active_palette();
  auto rgba = [&](term::Color color) {
    Hsla hsla = mappings::color_to_hsla(color, palette);
    Rgb8 c = hsla_to_rgb(hsla);
    auto alpha = static_cast<uint8_t>(std::clamp(hsla.a, 0.0f, 1.0f) * 255.0f + 1e-3f);
    return std::array<uint8_t, 4>{c.r, c.g, c.b, alpha};
  };
  int32_t current = INT32_MIN;
  for (const auto& ic : last_content_.cells) {
    if (ic.point.line != current) {
      lines.emplace_back();
      current = ic.point.line;
    }
    const term::Cell& cell = ic.cell;
    if (cell.has_flag(term::flags::kWideCharSpacer)) continue;
    term::Color fg = cell.fg;
    term::Color bg = cell.bg;
    if (cell.has_flag(term::flags::kInverse)) std::swap(fg, bg);
    StyledCell out;
    util::utf8::append(out.text, cell.c);
    if (ic.extra) {
      for (char32_t z : ic.extra->zerowidth) util::utf8::append(out.text, z);
    }
    out.fg = rgba(fg);
    out.bg = rgba(bg);
    if (cell.has_flag(term::flags::kBold)) out.style |= 1;
    if (cell.has_flag(term::flags::kItalic)) out.style |= 2;
    if (cell.has_flag(term::flags::kDim)) out.style |= 4;
    if (cell.flags & term::flags::kAllUnderlines) out.style |= 8;
    if (cell.has_flag(term::flags::kStrikeout)) out.style |= 16;
    lines.back().push_back(std::move(out));
  }
  if (lines.size() > n) lines.erase(lines.begin(), lines.end() - static_cast<ptrdiff_t>(n));
  return lines;
}

}  // namespace qz_terminal_core
