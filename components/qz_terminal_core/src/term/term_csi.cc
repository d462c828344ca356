// Control sequences: cursor and editing commands, modes, attributes and
// the reports a program may ask for.

#include <fmt/format.h>

#include <algorithm>

#include "char_width.h"
#include "csi_params.h"
#include "qz_terminal_core/term/term.h"

namespace qz_terminal_core::term {

void Term::csi_dispatch(const CsiParams& p, std::string_view intermediates, uint8_t final_byte) {
  const uint8_t marker = p.private_marker;
  const char inter = intermediates.empty() ? 0 : intermediates[0];
  const int n = p.arg(0, 1);
  const int32_t lines = active_->screen_lines();
  if (inter != 0) {
    if (inter == ' ' && final_byte == 'q') {
      int style = p.raw(0);
      if (style == 0) {
        cursor_style_.reset();
      } else {
        CursorShape shape = style <= 2 ? CursorShape::Block : style <= 4 ? CursorShape::Underline : CursorShape::Beam;
        cursor_style_ = CursorStyle{shape, style % 2 == 1};
      }
      bool blinking = cursor_style().blinking;
      if (blinking != ((mode_ & mode::kBlinkingCursor) != 0)) {
        mode_ ^= mode::kBlinkingCursor;
        listener_.send_event(event::CursorBlinkingChange{});
      }
    } else if (inter == '$' && final_byte == 'p') {
      report_mode(static_cast<uint16_t>(p.raw(0)), marker == '?');
    } else if (inter == '!' && final_byte == 'p') {
      mode_ &= ~(mode::kInsert | mode::kOrigin | mode::kAppCursor | mode::kAppKeypad);
      mode_ |= mode::kLineWrap | mode::kShowCursor;
      scroll_top_ = 0;
      scroll_bottom_ = static_cast<uint16_t>(lines);
      cursor_.tmpl = Cell{};
      cursor_.tmpl_extra = CellExtra{};
      cursor_.charsets = Charsets{};
      saved_primary_ = saved_alt_ = CursorState{};
    }
    return;
  }
  if (marker == '?') {
    switch (final_byte) {
      case 'h':
      case 'l':
        set_mode(p, true, final_byte == 'h');
        break;
      case 'J':
        clear_screen(p.raw(0));
        break;
      case 'K':
        clear_line(p.raw(0));
        break;
      case 'n':
        if (p.raw(0) == 6) {
          reply(fmt::format("\x1b[?{};{}R", cursor_.point.line + 1, cursor_.point.column + 1));
        }
        break;
      default:
        break;
    }
    return;
  }
  if (marker == '>') {
    if (final_byte == 'c' && p.raw(0) == 0) reply("\x1b[>0;10;1c");
    if (final_byte == 'q' && p.raw(0) == 0) reply("\x1bP>|Quorvex\x1b\\");
    return;
  }
  if (marker != 0) return;
  switch (final_byte) {
    case '@':
      insert_blank(static_cast<size_t>(n));
      break;
    case 'A': {
      int32_t top = cursor_.point.line >= scroll_top_ ? scroll_top_ : 0;
      cursor_.point.line = std::max(cursor_.point.line - n, top);
      cursor_.input_needs_wrap = false;
      break;
    }
    case 'B':
    case 'e': {
      int32_t bottom = cursor_.point.line < scroll_bottom_ ? scroll_bottom_ - 1 : lines - 1;
      cursor_.point.line = std::min(cursor_.point.line + n, bottom);
      cursor_.input_needs_wrap = false;
      break;
    }
    case 'C':
    case 'a':
      goto_column(static_cast<int32_t>(cursor_.point.column) + n);
      break;
    case 'D':
      goto_column(static_cast<int32_t>(cursor_.point.column) - n);
      break;
    case 'E': {
      int32_t bottom = cursor_.point.line < scroll_bottom_ ? scroll_bottom_ - 1 : lines - 1;
      cursor_.point.line = std::min(cursor_.point.line + n, bottom);
      carriage_return();
      break;
    }
    case 'F': {
      int32_t top = cursor_.point.line >= scroll_top_ ? scroll_top_ : 0;
      cursor_.point.line = std::max(cursor_.point.line - n, top);
      carriage_return();
      break;
    }
    case 'G':
    case '`':
      goto_column(n - 1);
      break;
    case 'H':
    case 'f':
      goto_point(p.arg(0, 1) - 1, p.arg(1, 1) - 1);
      break;
    case 'I':
      put_tab(n);
      break;
    case 'J':
      clear_screen(p.raw(0));
      break;
    case 'K':
      clear_line(p.raw(0));
      break;
    case 'L':
      insert_lines(static_cast<size_t>(n));
      break;
    case 'M':
      delete_lines(static_cast<size_t>(n));
      break;
    case 'P':
      delete_chars(static_cast<size_t>(n));
      break;
    case 'S':
      scroll_up_region(static_cast<size_t>(n));
      break;
    case 'T':
      if (p.group_count() <= 1) scroll_down_region(static_cast<size_t>(n));
      break;
    case 'X':
      erase_chars(static_cast<size_t>(n));
      break;
    case 'Z':
      move_backward_tabs(n);
      break;
    case 'b':
      if (last_printed_ != 0) {
        size_t times = std::min<size_t>(static_cast<size_t>(n), size_t{active_->columns()} * active_->screen_lines());
        int width = char_width(last_printed_);
        for (size_t i = 0; i < times && width > 0; ++i) write_cell(last_printed_, width);
      }
      break;
    case 'c':
      if (p.raw(0) == 0) reply("\x1b[?62;22c");
      break;
    case 'd':
      goto_line(n - 1);
      break;
    case 'g':
      if (p.raw(0) == 0) {
        if (cursor_.point.column < tabs_.size()) tabs_[cursor_.point.column] = false;
      } else if (p.raw(0) == 3) {
        std::fill(tabs_.begin(), tabs_.end(), false);
      }
      break;
    case 'h':
    case 'l':
      set_mode(p, false, final_byte == 'h');
      break;
    case 'm':
      terminal_attribute(p);
      break;
    case 'n':
      device_status(p.raw(0));
      break;
    case 'r':
      set_scrolling_region(p.raw(0), p.raw(1));
      break;
    case 's':
      save_cursor();
      break;
    case 'u':
      restore_cursor();
      break;
    case 't':
      window_op(p);
      break;
    default:
      break;
  }
}

void Term::device_status(int kind) {
  if (kind == 5) {
    reply("\x1b[0n");
  } else if (kind == 6) {
    int32_t line = cursor_.point.line;
    if (mode_ & mode::kOrigin) line -= scroll_top_;
    reply(fmt::format("\x1b[{};{}R", line + 1, cursor_.point.column + 1));
  }
}

void Term::window_op(const CsiParams& p) {
  switch (p.raw(0)) {
    case 14:
      listener_.send_event(event::TextAreaSizeRequest{[](WindowSize size) {
        return fmt::format("\x1b[4;{};{}t", size.pixel_height(), size.pixel_width());
      }});
      break;
    case 18:
      reply(fmt::format("\x1b[8;{};{}t", active_->screen_lines(), active_->columns()));
      break;
    case 22:
      if (title_stack_.size() >= 4096) title_stack_.erase(title_stack_.begin());
      title_stack_.push_back(title_);
      break;
    case 23:
      if (!title_stack_.empty()) {
        std::string title = std::move(title_stack_.back());
        title_stack_.pop_back();
        set_title(std::move(title));
      }
      break;
    // 20 and 21 would report the title: never answered, since a title a
    // program set could then be typed back into the shell as input.
    default:
      break;
  }
}

void Term::set_private_mode(uint16_t number, bool on) { set_private_mode_number(number, on); }

void Term::set_mode(const CsiParams& p, bool private_mode, bool on) {
  for (size_t g = 0; g < p.group_count(); ++g) {
    auto number = static_cast<uint16_t>(p.raw(g));
    if (private_mode) {
      set_private_mode_number(number, on);
    } else {
      set_ansi_mode_number(number, on);
    }
  }
}

void Term::set_ansi_mode_number(uint16_t number, bool on) {
  uint32_t bit = number == 4 ? mode::kInsert : number == 20 ? mode::kLineFeedNewLine : 0;
  if (bit == 0) return;
  mode_ = on ? (mode_ | bit) : (mode_ & ~bit);
}

void Term::set_private_mode_number(uint16_t number, bool on) {
  auto set = [&](uint32_t bit) { mode_ = on ? (mode_ | bit) : (mode_ & ~bit); };
  switch (number) {
    case 1:
      set(mode::kAppCursor);
      break;
    case 6:
      set(mode::kOrigin);
      cursor_.origin = on;
      goto_point(0, 0);
      break;
    case 7:
      set(mode::kLineWrap);
      break;
    case 12: {
      bool was = (mode_ & mode::kBlinkingCursor) != 0;
      set(mode::kBlinkingCursor);
      if (was != on) listener_.send_event(event::CursorBlinkingChange{});
      break;
    }
    case 25:
      set(mode::kShowCursor);
      break;
    case 9:
    case 1000:
    case 1002:
    case 1003: {
      // One reporting mode at a time, as programs expect when switching.
      mode_ &= ~mode::kMouseMode;
      if (on) mode_ |= number == 1002 ? mode::kMouseDrag : number == 1003 ? mode::kMouseMotion : mode::kMouseReportClick;
      break;
    }
    case 1004:
      set(mode::kFocusInOut);
      break;
    case 1005:
      set(mode::kUtf8Mouse);
      break;
    case 1006:
      set(mode::kSgrMouse);
      break;
    case 1007:
      set(mode::kAlternateScroll);
      break;
    case 47:
    case 1047:
      if (on == (active_ == &primary_)) swap_alt(false, on && number == 1047);
      break;
    case 1048:
      if (on) {
        save_cursor();
      } else {
        restore_cursor();
      }
      break;
    case 1049:
      if (on == (active_ == &primary_)) swap_alt(true, on);
      break;
    case 2004:
      set(mode::kBracketedPaste);
      break;
    case 2026:
      set(mode::kSynchronizedOutput);
      break;
    default:
      break;
  }
}

void Term::report_mode(uint16_t number, bool private_mode) {
  int state = 0;  // not recognised
  auto from = [&](uint32_t bit) { state = (mode_ & bit) ? 1 : 2; };
  if (private_mode) {
    switch (number) {
      case 1: from(mode::kAppCursor); break;
      case 6: from(mode::kOrigin); break;
      case 7: from(mode::kLineWrap); break;
      case 12: from(mode::kBlinkingCursor); break;
      case 25: from(mode::kShowCursor); break;
      case 1000: from(mode::kMouseReportClick); break;
      case 1002: from(mode::kMouseDrag); break;
      case 1003: from(mode::kMouseMotion); break;
      case 1004: from(mode::kFocusInOut); break;
      case 1005: from(mode::kUtf8Mouse); break;
      case 1006: from(mode::kSgrMouse); break;
      case 1007: from(mode::kAlternateScroll); break;
      case 47:
      case 1047:
      case 1049: from(mode::kAltScreen); break;
      case 2004: from(mode::kBracketedPaste); break;
      case 2026: from(mode::kSynchronizedOutput); break;
      default: break;
    }
    reply(fmt::format("\x1b[?{};{}$y", number, state));
  } else {
    if (number == 4) from(mode::kInsert);
    if (number == 20) from(mode::kLineFeedNewLine);
    reply(fmt::format("\x1b[{};{}$y", number, state));
  }
}

void Term::terminal_attribute(const CsiParams& p) {
  Cell& t = cursor_.tmpl;
  if (p.count == 0) {
    t = Cell{};
    cursor_.tmpl_extra.underline_color.reset();
    return;
  }
  // Reads an extended colour starting at values[i] (38, 48 or 58); returns
  // the index after what it consumed.
  auto extended = [&](size_t i, std::optional<Color>& out) -> size_t {
    size_t j = i + 1;
    if (j < p.count && p.is_sub[j]) {
      size_t end = j;
      while (end < p.count && p.is_sub[end]) ++end;
      size_t subs = end - j;
      if (subs >= 2 && p.values[j] == 5) {
        out = Color::indexed(static_cast<uint8_t>(p.values[j + 1]));
      } else if (p.values[j] == 2 && subs >= 4) {
        size_t k = subs >= 5 ? j + 2 : j + 1;  // optional colour-space id
        out = Color::rgb(static_cast<uint8_t>(p.values[k]), static_cast<uint8_t>(p.values[k + 1]),
                         static_cast<uint8_t>(p.values[k + 2]));
      }
      return end;
    }
    if (j < p.count && p.values[j] == 5 && j + 1 < p.count) {
      out = Color::indexed(static_cast<uint8_t>(p.values[j + 1]));
      return j + 2;
    }
    if (j < p.count && p.values[j] == 2 && j + 3 < p.count) {
      out = Color::rgb(static_cast<uint8_t>(p.values[j + 1]), static_cast<uint8_t>(p.values[j + 2]),
                       static_cast<uint8_t>(p.values[j + 3]));
      return j + 4;
    }
    return p.count;
  };
  size_t i = 0;
  while (i < p.count) {
    uint16_t v = p.values[i];
    size_t next = i + 1;
    while (next < p.count && p.is_sub[next]) ++next;
    switch (v) {
      case 0:
        t = Cell{};
        cursor_.tmpl_extra.underline_color.reset();
        break;
      case 1: t.flags |= flags::kBold; break;
      case 2: t.flags |= flags::kDim; break;
      case 3: t.flags |= flags::kItalic; break;
      case 4: {
        uint16_t style = (i + 1 < p.count && p.is_sub[i + 1]) ? p.values[i + 1] : 1;
        t.flags &= static_cast<uint16_t>(~flags::kAllUnderlines);
        constexpr uint16_t kStyles[] = {0, flags::kUnderline, flags::kDoubleUnderline, flags::kUndercurl,
                                        flags::kDottedUnderline, flags::kDashedUnderline};
        if (style < 6) t.flags |= kStyles[style];
        break;
      }
      case 5:
      case 6: t.flags |= flags::kBlink; break;
      case 7: t.flags |= flags::kInverse; break;
      case 8: t.flags |= flags::kHidden; break;
      case 9: t.flags |= flags::kStrikeout; break;
      case 21:
        t.flags &= static_cast<uint16_t>(~flags::kAllUnderlines);
        t.flags |= flags::kDoubleUnderline;
        break;
      case 22: t.flags &= static_cast<uint16_t>(~(flags::kBold | flags::kDim)); break;
      case 23: t.flags &= static_cast<uint16_t>(~flags::kItalic); break;
      case 24: t.flags &= static_cast<uint16_t>(~flags::kAllUnderlines); break;
      case 25: t.flags &= static_cast<uint16_t>(~flags::kBlink); break;
      case 27: t.flags &= static_cast<uint16_t>(~flags::kInverse); break;
      case 28: t.flags &= static_cast<uint16_t>(~flags::kHidden); break;
      case 29: t.flags &= static_cast<uint16_t>(~flags::kStrikeout); break;
      case 38:
      case 48:
      case 58: {
        std::optional<Color> color;
        next = extended(i, color);
        if (color) {
          if (v == 38) t.fg = *color;
          if (v == 48) t.bg = *color;
          if (v == 58) cursor_.tmpl_extra.underline_color = *color;
        }
        break;
      }
      case 39: t.fg = Color::named(kForeground); break;
      case 49: t.bg = Color::named(kBackground); break;
      case 59: cursor_.tmpl_extra.underline_color.reset(); break;
      default:
        if (v >= 30 && v <= 37) t.fg = Color::named(static_cast<uint16_t>(v - 30));
        if (v >= 40 && v <= 47) t.bg = Color::named(static_cast<uint16_t>(v - 40));
        if (v >= 90 && v <= 97) t.fg = Color::named(static_cast<uint16_t>(v - 90 + 8));
        if (v >= 100 && v <= 107) t.bg = Color::named(static_cast<uint16_t>(v - 100 + 8));
        break;
    }
    i = next;
  }
}

}  // namespace qz_terminal_core::term
