// Keys, pastes, the scroll wheel and modifier changes.

#include <cmath>

#include "qz_terminal_core/terminal.h"

namespace qz_terminal_core {

bool Terminal::try_keystroke(const mappings::Keystroke& keystroke, bool option_as_meta) {
  auto bytes = mappings::encode_keystroke(keystroke, mode(), option_as_meta);
  if (!bytes) return false;
  scroll_to_bottom();
  write_to_pty(std::move(*bytes));
  return true;
}

void Terminal::paste(std::string_view text) {
  std::string out = mappings::encode_paste(text, (mode() & term::mode::kBracketedPaste) != 0);
  scroll_to_bottom();
  write_to_pty(std::move(out));
}

void Terminal::scroll_wheel(const WheelEvent& event, float multiplier) {
  uint32_t m = mode();
  if (event.phase == WheelEvent::Phase::Started) {
    scroll_accumulator_ = 0;
    return;
  }
  if (event.phase == WheelEvent::Phase::Ended) return;
  const bool reporting = !event.modifiers.shift && (m & term::mode::kMouseMode);
  const float line_height = last_bounds_.line_height;
  float delta = event.delta_in_lines ? event.delta_y * line_height : event.delta_y;
  if (!reporting) delta *= multiplier;
  float before = scroll_accumulator_;
  float next = before + delta;
  float viewport = std::max(last_bounds_.height, line_height);
  scroll_accumulator_ = std::fmod(next, viewport);
  auto lines = static_cast<int32_t>(std::trunc(next / line_height) - std::trunc(before / line_height));
  if (lines == 0) return;
  if (reporting) {
    auto hit = event_to_grid_and_side(event.x, event.y);
    term::Point p = hit ? hit->point : term::Point{0, 0};
    auto bytes = mappings::encode_mouse_event({mappings::MouseEvent::Kind::Wheel, mappings::MouseButton::Other, lines},
                                              p.column, p.line, {false, event.modifiers.alt, event.modifiers.control},
                                              m);
    if (bytes) {
      std::string all;
      for (int32_t i = 0; i < std::abs(lines); ++i) all += *bytes;
      write_to_pty(std::move(all));
    }
    return;
  }
  if ((m & term::mode::kAltScreen) && (m & term::mode::kAlternateScroll) && !event.modifiers.shift) {
    bool app = (m & term::mode::kAppCursor) != 0;
    std::string one = lines > 0 ? (app ? "\x1bOA" : "\x1b[A") : (app ? "\x1bOB" : "\x1b[B");
    std::string all;
    for (int32_t i = 0; i < std::abs(lines); ++i) all += one;
    write_to_pty(std::move(all));
    return;
  }
  std::lock_guard lock(term_->mutex);
  term_->term.scroll_display(term::Scroll::delta(lines));
}

bool Terminal::try_modifiers_change(const mappings::Modifiers& modifiers, float x, float y, TerminalHost& host) {
  if (!modifiers.platform) return false;
  auto hit = event_to_grid_and_side(x, y);
  if (!hit) return false;
  std::optional<HyperlinkMatch> link;
  {
    std::lock_guard lock(term_->mutex);
    link = find_from_grid_point(term_->term, hit->point, *regex_searches_);
  }
  if (!link) return false;
  if (!hovered_ || hovered_->text != link->text || hovered_->start != link->start || hovered_->end != link->end) {
    hovered_ = HoveredLink{link->text, link->start, link->end, hover_generation_};
    ++hover_generation_;
    last_content_.hover_generation = hover_generation_;
    host.notify();
  }
  return true;
}

}  // namespace qz_terminal_core
